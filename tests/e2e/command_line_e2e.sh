# Both programs as command-line tools, run as a script runs them: the sample
# index into a folder, byte for byte as the interactive run writes it;
# several texts in one call; standard input, UTF-16 included; every exit status (0, 1, 2, 3); nothing on
# standard output but the summary lines; SIGTERM in the middle of a large
# text (143, no temporary file, earlier files intact); and in a terminal
# (tmux) the progress line on standard error and Ctrl-C (130).
#
# Usage: bash command_line_e2e.sh PATH-TO-kavinta23 PATH-TO-kavinta20a
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/runs.sh"

kavinta23=$1
kavinta20a=$2
[[ $kavinta23 == /* ]] || kavinta23="$PWD/$kavinta23"
[[ $kavinta20a == /* ]] || kavinta20a="$PWD/$kavinta20a"
here=$(cd "$(dirname "$0")" && pwd)
index_fixtures="$here/../index/fixtures"
freq_fixtures="$here/../freq/fixtures"

work=$(e2e_workdir)
mkdir -p "$work/metin" "$work/out"
cp "$here/../../examples/ornek.txt" "$work/metin/ornek.txt"
cp "$freq_fixtures/ornek.txt" "$work/metin/sozluk.txt"
cd "$work" || e2e_fail "no work folder"

# The sample index, as with the answer E.
"$kavinta23" -c metin/ornek.txt -o out >stdout 2>stderr
status=$?
[[ $status == 0 ]] || e2e_fail "kavinta23 -c: exit status $status: $(cat stderr)"
for pair in "ornekDizin.txt ornekDizin.E.txt" "ornekSorun.txt ornekSorun.txt" "MBS.txt MBS.txt"; do
  read -r written expected <<<"$pair"
  cmp -s "out/$written" "$index_fixtures/$expected" || e2e_fail "out/$written differs from $expected"
done
[[ $(cat stdout) == "metin/ornek.txt: 12 kelime, 4 madde başı; yazıldı: out/ornekDizin.txt out/ornekSorun.txt out/MBS.txt" ]] ||
  e2e_fail "unexpected summary: $(cat stdout)"
[[ ! -s stderr ]] || e2e_fail "kavinta23 wrote to standard error: $(cat stderr)"
grep -q $'\e' stdout && e2e_fail "escape sequences on standard output"

# The frequency list beside its text, without ".txt".
"$kavinta20a" metin/sozluk >stdout 2>stderr || e2e_fail "kavinta20a: exit status $?"
cmp -s metin/sozlukDizin.txt "$freq_fixtures/ornekDizin.txt" || e2e_fail "the list differs"

# Several texts in one call: each keeps its own head counts.
cp metin/ornek.txt cilt1.txt
cp metin/ornek.txt cilt2.txt
"$kavinta23" cilt1 cilt2.txt >stdout 2>stderr || e2e_fail "two texts: exit status $?"
for n in 1 2; do
  cmp -s "cilt${n}MBS.txt" "$index_fixtures/MBS.txt" || e2e_fail "cilt${n}MBS.txt differs"
  cmp -s "cilt${n}Dizin.txt" "$index_fixtures/ornekDizin.H.txt" || e2e_fail "cilt${n}Dizin.txt differs"
done
[[ ! -e MBS.txt ]] || e2e_fail "MBS.txt written with two texts"

# Standard input: from a pipe, named by --name; from a redirected file; and
# a Notepad "Unicode" text (UTF-16 with its mark) through a pipe, whose
# files are the UTF-8 ones after the mark.
mkdir -p stdin_out
cat metin/ornek.txt | "$kavinta23" -c -n cilt3 -o stdin_out - >stdout 2>stderr ||
  e2e_fail "a pipe: exit status $?: $(cat stderr)"
cmp -s stdin_out/cilt3Dizin.txt "$index_fixtures/ornekDizin.E.txt" || e2e_fail "cilt3Dizin.txt differs"
[[ $(cat stdout) == "standart giriş: 12 kelime, 4 madde başı; yazıldı: stdin_out/cilt3Dizin.txt stdin_out/cilt3Sorun.txt stdin_out/MBS.txt" ]] ||
  e2e_fail "unexpected summary of a pipe: $(cat stdout)"
"$kavinta20a" - <metin/sozluk.txt >stdout 2>stderr || e2e_fail "a redirected file: exit status $?"
cmp -s stdinDizin.txt "$freq_fixtures/ornekDizin.txt" || e2e_fail "stdinDizin.txt differs"
{ printf '\xEF\xBB\xBF'; iconv -f WINDOWS-1254 -t UTF-8 metin/ornek.txt; } >utf8.txt
{ printf '\xFF\xFE'; iconv -f WINDOWS-1254 -t UTF-16LE metin/ornek.txt; } |
  "$kavinta23" -n utf16 - >stdout 2>stderr || e2e_fail "UTF-16 from a pipe: exit status $?"
"$kavinta23" utf8 >/dev/null 2>&1 || e2e_fail "the UTF-8 save: exit status $?"
cmp -s utf16Dizin.txt utf8Dizin.txt || e2e_fail "UTF-16 and UTF-8 give different indexes"
grep -qF "(UTF-16 okundu; çıkış UTF-8, başında işaretiyle)" stdout ||
  e2e_fail "the summary does not tell UTF-16: $(cat stdout)"

# Exit statuses 1, 2 and 3.
"$kavinta23" yok metin/ornek -o out >/dev/null 2>stderr
[[ $? == 1 ]] || e2e_fail "a missing text: expected status 1"
grep -qF "kavinta23: yok.txt: dosya bulunamadı" stderr || e2e_fail "no message for the missing text"
"$kavinta23" --nope metin/ornek >/dev/null 2>stderr
[[ $? == 2 ]] || e2e_fail "an unknown option: expected status 2"
"$kavinta20a" -o nowhere metin/sozluk >/dev/null 2>stderr
[[ $? == 2 ]] || e2e_fail "a missing output folder: expected status 2"
mkdir -p blocked/sozlukDizin.txt
"$kavinta20a" -o blocked metin/sozluk >/dev/null 2>stderr
[[ $? == 3 ]] || e2e_fail "an output that cannot be written: expected status 3"
grep -qF "çıkış dosyası yazılamadı: blocked/sozlukDizin.txt (aynı adda bir klasör var)" stderr ||
  e2e_fail "no reason for the failed output: $(cat stderr)"
run_check_no_temporary "$work"

# A large text: 4 GiB of zero bytes (sparse, no disk space), read for a
# good while, with no word in it.
truncate -s 4G sifir.txt || e2e_fail "cannot make the large input"

# SIGTERM while it is read: 143, the earlier list intact.
echo earlier >sifirDizin.txt
"$kavinta20a" sifir >/dev/null 2>&1 &
pid=$!
sleep 0.3
kill -TERM "$pid"
wait "$pid"
status=$?
[[ $status == 143 ]] || e2e_fail "SIGTERM: exit status $status, expected 143"
[[ $(cat sifirDizin.txt) == earlier ]] || e2e_fail "SIGTERM replaced the earlier list"
run_check_no_temporary "$work"
rm sifirDizin.txt

# In a terminal: the progress line on standard error, then Ctrl-C.
notes=$(run_dir cli)
mkdir -p "$notes"
e2e_tmux new-session -d -s cli -x 80 -y 25 -c "$work" \
  "trap : INT; $(printf '%q' "$kavinta20a") sifir; echo \"EXIT=\$?\" > $(printf '%q' "$notes/exit-status"); exec sleep 86400"
run_use cli
e2e_wait_for "sifir.txt  1/3 okunuyor" 10
e2e_send_key C-c
run_wait_exit cli 10
[[ $E2E_EXIT_STATUS == 130 ]] || e2e_fail "Ctrl-C: exit status $E2E_EXIT_STATUS, expected 130"
run_check_no_temporary "$work"
[[ ! -e sifirDizin.txt ]] || e2e_fail "an interrupted run left its list"

e2e_pass "files, several texts, exit statuses 0-3, SIGTERM, progress line and Ctrl-C"

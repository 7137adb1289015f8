# The Windows programs under Wine, as a user and a script meet them:
#   - kavinta23.exe in a Wine console in a terminal (tmux): the banner, the
#     name typed during it (not drawn on it, kept for the prompt), the count
#     question, a complete run on the sample with the final screen's texts
#     and colours, its three files byte for byte the fixtures, a key to end
#     it, the terminal as it was;
#   - Ctrl-C while a large text is read: status 130, no file written, no
#     temporary file, the files of an earlier run as they were;
#   - kavinta20a.exe with its keys from a pipe and its screen to a file: the
#     list byte for byte the fixture;
#   - kavinta23.exe with its keys from the console and its screen to a file:
#     the screen in the file, the files of a complete run, nothing on the
#     console;
#   - the command line (-c FILE -o DIR), also with Turkish letters in a name,
#     its output paths joined with "\";
#   - the command line in a console of its own (as Explorer starts a program
#     a text is dropped on): the summary, then a wait for a key; and in the
#     console of a command prompt (wine cmd /c), which it ends by itself;
#   - a console of 60x20: the request for a larger window, and a key that
#     ends the run (Wine's console keeps the size it started with, so the
#     window cannot be enlarged here);
#   - the settings of the folder it runs in: kavinta.ini naming the Ottoman
#     alphabet, heads as the text writes them and locations by number, for a
#     UTF-8 text with ḥ, ṣ and ā; the alphabet named on the final screen, and
#     an index with the alphabet's line, heads with ḥ after those with h, a
#     name with its capital and its folios in number order; and the same
#     index from the command line (--alphabet) in a folder without settings.
# Wine's console shows no virtual-terminal sequences, so these runs show the
# console's cell output; its key events come from the terminal's bytes.
#
# Usage: bash windows_wine_e2e.sh PATH-TO-kavinta23.exe PATH-TO-kavinta20a.exe
# (make test-windows sets WINEPREFIX to a prefix of the build.)
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/runs.sh"

exe23=$1
exe20a=$2
[[ $exe23 == /* ]] || exe23="$PWD/$exe23"
[[ $exe20a == /* ]] || exe20a="$PWD/$exe20a"
[[ -f $exe23 && -f $exe20a ]] || e2e_fail "no programs at \"$exe23\" and \"$exe20a\""
command -v wine >/dev/null 2>&1 || e2e_fail "wine is not installed"
here=$(cd "$(dirname "$0")" && pwd)
sample23="$here/../../examples/ornek.txt"
sample20a="$here/../freq/fixtures/ornek.txt"
index_fixtures="$here/../index/fixtures"
freq_fixture="$here/../freq/fixtures/ornekDizin.txt"
ottoman_alphabet="$here/../../examples/osmanlica-alfabe.txt"

export WINEDEBUG=-all
export WINEDLLOVERRIDES=winemenubuilder.exe=d
wineboot --init >/dev/null 2>&1 || true

# The terminal runs of lib.sh and runs.sh start a program by its path: one
# that starts the .exe under Wine (with ARGs before its own) stands in for it.
#   wrapper EXE NAME [ARG...]
wrapper() {
  local exe=$1 name=$2 path="$E2E_TMP/$2"
  shift 2
  {
    echo '#!/bin/sh'
    printf 'export WINEPREFIX=%q WINEDEBUG=-all WINEDLLOVERRIDES=%q\n' \
      "${WINEPREFIX:-$HOME/.wine}" "$WINEDLLOVERRIDES"
    printf 'exec wine %q' "$exe"
    (($# > 0)) && printf ' %q' "$@"
    printf ' "$@"\n'
  } >"$path"
  chmod +x "$path"
  echo "$path"
}
kavinta23=$(wrapper "$exe23" kavinta23)
kavinta20a=$(wrapper "$exe20a" kavinta20a)

# A Unix path as Windows programs under Wine name it (drive Z: is the root).
windows_path() { local p=${1//\//\\}; echo "Z:$p"; }

# The folder holds exactly the names given (sorted), besides the input.
expect_folder() {
  local what=$1 dir=$2 want=$3 listed
  listed=$(cd "$dir" && ls -A | LC_ALL=C sort | tr '\n' ' ')
  [[ $listed == "$want " ]] || e2e_fail "$what: the folder holds \"$listed\", expected \"$want\""
}

# A UTF-8 text for the Ottoman alphabet, the alphabet, and a kavinta.ini
# that names it, wants heads as written and locations by number.
#   ottoman_folder DIR [with-settings]
ottoman_folder() {
  local dir=$1
  printf '12a Ḥasan kitāb ṣabr\r\n1a Ḥasan ḥāl ṣabr hal\r\n2a ḥasan ḥāl-i ṣabr.dan Ḥasan\r\n' \
    >"$dir/metin.txt"
  cp "$ottoman_alphabet" "$dir/"
  [[ ${2:-} == with-settings ]] || return 0
  printf '# Osmanlıca\r\nalfabe = osmanlica-alfabe.txt\r\nyer sırası = sayı\r\nyazım = metindeki\r\n' \
    >"$dir/kavinta.ini"
}

# The index of that text: in UTF-8 with CR LF; its third line the alphabet's;
# the heads in the alphabet's order, ḥ after h and shown as the text writes
# them most often (Ḥasan with its capital); Ḥasan's folios by number, not
# as text (12a would come first).
expect_ottoman_index() {
  local what=$1 file=$2 lines=() heads=() line k
  [[ -f $file ]] || e2e_fail "$what: no index $file"
  iconv -f UTF-8 -t UTF-8 "$file" >/dev/null 2>&1 || e2e_fail "$what: the index is not UTF-8"
  [[ $(grep -c $'\r$' "$file") == $(wc -l <"$file") ]] || e2e_fail "$what: a line without CR LF"
  mapfile -t lines < <(tr -d '\r' <"$file")
  [[ ${lines[2]} == "$(tr -d '\r\n' <"$ottoman_alphabet")" ]] ||
    e2e_fail "$what: the alphabet line is \"${lines[2]}\""
  for line in "${lines[@]:4}"; do
    [[ -z $line || $line == $'\t'* ]] && continue
    [[ $line == *:$'\t'* ]] && break
    heads+=("$line")
  done
  [[ ${heads[*]} == "hal ḥāl ḥāl- Ḥasan kitāb ṣabr" ]] ||
    e2e_fail "$what: the heads are \"${heads[*]}\""
  for ((k = 0; k < ${#lines[@]}; k++)); do
    [[ ${lines[k]} == Ḥasan ]] && break
  done
  [[ ${lines[k + 1]} == $'\tḤ. 1a, 2a, 2a, 12a' ]] ||
    e2e_fail "$what: Ḥasan's sub-entry is \"${lines[k + 1]}\""
}

expect_index_files() {
  local what=$1 dir=$2 pair written expected
  for pair in "ornekDizin.txt ornekDizin.E.txt" "ornekSorun.txt ornekSorun.txt" "MBS.txt MBS.txt"; do
    read -r written expected <<<"$pair"
    cmp -s "$dir/$written" "$index_fixtures/$expected" ||
      e2e_fail "$what: $written differs from the fixture $expected"
  done
}

# --- Keys from a pipe, the screen to a file (in the background) -------------
piped=$(e2e_workdir)
cp "$sample20a" "$piped/ornek.txt"
(cd "$piped" && printf 'ornek\r' | "$kavinta20a" >screen.out 2>screen.err; echo $? >status) &
piped_pid=$!

# --- Keys from the console, the screen to a file --------------------------------
redirected=$(e2e_workdir)
cp "$sample23" "$redirected/ornek.txt"
run_start redirected "$redirected" "$kavinta23" 80 25 "$redirected/screen.out"

# Waits until the file holds TEXT.
wait_in_file() {
  local file=$1 text=$2 tries=300
  until grep -qF "$text" "$file" 2>/dev/null; do
    ((tries-- > 0)) || e2e_fail "\"$text\" never reached $file"
    sleep 0.1
  done
}

# --- A console too small ------------------------------------------------------
small=$(e2e_workdir)
cp "$sample23" "$small/ornek.txt"
run_start small "$small" "$kavinta23" 60 20

# --- The settings of the folder it runs in ------------------------------------
ottoman=$(e2e_workdir)
ottoman_folder "$ottoman" with-settings
run_start ottoman "$ottoman" "$kavinta23"

# --- A complete interactive run ------------------------------------------
full=$(e2e_workdir)
cp "$sample23" "$full/ornek.txt"
run_start full "$full" "$kavinta23"
run_use full
e2e_wait_for "Kavinta 2.3" 30
sleep 0.2  # the whole banner drawn
e2e_expect_text 8 25 "Kavinta 2.3"
e2e_read_colours
e2e_expect_colours 8 25 11 93 46
e2e_cursor_visible && e2e_fail "the cursor shows during the banner"
# The name typed during the banner: not drawn on it, kept for the prompt.
banner=$(e2e_screen)
e2e_send_text ornek
e2e_send_key Enter
sleep 0.5
e2e_screen | grep -qF "Giriş dosyası" &&
  e2e_fail "the name prompt was up before the name was typed: nothing was typed ahead"
[[ $(e2e_screen) == "$banner" ]] || e2e_fail "keys typed during the banner changed it"
e2e_wait_for "(E/H)" 15
e2e_send_text E
e2e_wait_for "İşlem bitti." 20
sleep 0.5
e2e_expect_final_screen "Kavinta 2.3"
expect_index_files "the interactive run" "$full"
expect_folder "the interactive run" "$full" "MBS.txt ornek.txt ornekDizin.txt ornekSorun.txt"
[[ -s $E2E_STATUS_FILE ]] && e2e_fail "ended before its closing key: $(<"$E2E_STATUS_FILE")"
e2e_send_text x
run_wait_exit full 10
[[ $E2E_EXIT_STATUS == 0 ]] || e2e_fail "the interactive run: exit status $E2E_EXIT_STATUS"
run_check_restored full
e2e_screen | grep -qF "İşlem bitti." || e2e_fail "the last screen did not stay"

# --- The console too small: a key ends the wait -------------------------------
run_use small
e2e_wait_for "Pencere en az 80 × 25 olmalı, şimdi 60 × 20. Lütfen" 10
e2e_expect_text 2 1 "büyütünüz; çıkmak için bir tuşa basınız."
e2e_send_text q
run_wait_exit small 10
[[ $E2E_EXIT_STATUS == 0 ]] || e2e_fail "a key in the wait: exit status $E2E_EXIT_STATUS"
run_check_restored small
expect_folder "a key in the wait" "$small" "ornek.txt"

# --- The settings of the folder it runs in: the run --------------------------
run_use ottoman
e2e_wait_for "Giriş dosyası:" 30
e2e_send_text metin
e2e_send_key Enter
e2e_wait_for "(E/H)" 10
e2e_send_text H
e2e_wait_for "İşlem bitti." 20
sleep 0.5
e2e_expect_text 12 25 "Çıkış dosyası: metinDizin"
e2e_expect_text 13 25 "Alfabe: osmanlica-alfabe.txt"
expect_ottoman_index "kavinta.ini" "$ottoman/metinDizin.txt"
expect_folder "kavinta.ini" "$ottoman" "MBS.txt kavinta.ini metin.txt metinDizin.txt osmanlica-alfabe.txt"
e2e_send_text x
run_wait_exit ottoman 10
[[ $E2E_EXIT_STATUS == 0 ]] || e2e_fail "kavinta.ini: exit status $E2E_EXIT_STATUS"
run_check_restored ottoman

# The same settings from the command line, in a folder without kavinta.ini.
ottoman_cli=$(e2e_workdir)
ottoman_folder "$ottoman_cli"
(cd "$ottoman_cli" && "$kavinta23" --alphabet osmanlica-alfabe.txt --as-written \
  --location-order number metin.txt >stdout 2>stderr)
status=$?
[[ $status == 0 ]] || e2e_fail "kavinta23 --alphabet: exit status $status: $(cat "$ottoman_cli/stderr")"
[[ -s $ottoman_cli/stderr ]] && e2e_fail "kavinta23 --alphabet: wrote to standard error: $(cat "$ottoman_cli/stderr")"
grep -qF "metin.txt: 11 kelime, 6 madde başı, alfabe osmanlica-alfabe.txt; yazıldı" "$ottoman_cli/stdout" ||
  e2e_fail "kavinta23 --alphabet: unexpected summary: $(<"$ottoman_cli/stdout")"
expect_ottoman_index "kavinta23 --alphabet" "$ottoman_cli/metinDizin.txt"
rm "$ottoman_cli/stdout" "$ottoman_cli/stderr"
expect_folder "kavinta23 --alphabet" "$ottoman_cli" "MBS.txt metin.txt metinDizin.txt osmanlica-alfabe.txt"

# --- Ctrl-C while a large text is read ---------------------------------------
# 4 GiB of zero bytes (sparse: no disk space) take seconds to read. The files
# of an earlier run must stay as they were.
large=$(e2e_workdir)
truncate -s 4G "$large/buyuk.txt" || e2e_fail "cannot make the large input"
for name in buyukDizin.txt buyukSorun.txt MBS.txt; do echo "earlier $name" >"$large/$name"; done
run_start large "$large" "$kavinta23"
run_use large
e2e_wait_for "Giriş dosyası:" 30
e2e_send_text buyuk
e2e_send_key Enter
e2e_wait_for "(E/H)" 10
e2e_send_text E
e2e_wait_for "Okunuyor" 10
sleep 0.5
[[ -s $E2E_STATUS_FILE ]] && e2e_fail "the large text was read too soon to interrupt"
e2e_send_key C-c
run_wait_exit large 10
[[ $E2E_EXIT_STATUS == 130 ]] || e2e_fail "Ctrl-C: exit status $E2E_EXIT_STATUS, expected 130"
run_check_restored large
run_check_no_temporary "$large"
expect_folder "Ctrl-C" "$large" "MBS.txt buyuk.txt buyukDizin.txt buyukSorun.txt"
for name in buyukDizin.txt buyukSorun.txt MBS.txt; do
  [[ $(<"$large/$name") == "earlier $name" ]] || e2e_fail "Ctrl-C: the earlier $name changed"
done

# --- The command line in a console of its own, and in a command prompt's -----
# Wine started in a terminal gives the program a console no other process is
# attached to, as Explorer does; cmd /c shares its console with the program.
# The text goes by its whole Windows path, as Explorer passes a dropped file.
# They start after the Ctrl-C run: beside it, they made that run now and
# then find its terminal not yet put back by Wine's console.
own=$(e2e_workdir)
cp "$sample23" "$own/ornek.txt"
run_start own "$own" "$(wrapper "$exe23" own23 -c "$(windows_path "$own/ornek.txt")")" 300 25
shared=$(e2e_workdir)
mkdir "$shared/çıktı"
cp "$sample20a" "$shared/ornek.txt"
run_start shared "$shared" "$(wrapper cmd shared20a /c "$(windows_path "$exe20a")" -o çıktı ornek)"

# --- The screen in a file -----------------------------------------------------
run_use redirected
wait_in_file "$redirected/screen.out" "dosyası:"
e2e_send_text ornek
e2e_send_key Enter
wait_in_file "$redirected/screen.out" "(E/H)"
e2e_send_text E
wait_in_file "$redirected/screen.out" "basınız."
grep -qF "bitti." "$redirected/screen.out" || e2e_fail "the screen in a file: no \"İşlem bitti.\""
expect_index_files "the screen in a file" "$redirected"
e2e_send_text x
run_wait_exit redirected 10
[[ $E2E_EXIT_STATUS == 0 ]] || e2e_fail "the screen in a file: exit status $E2E_EXIT_STATUS"
e2e_screen | grep -qF "Kavinta" && e2e_fail "the screen in a file went to the console too"
run_check_no_temporary "$redirected"

# --- The piped run ----------------------------------------------------------
wait "$piped_pid"
[[ $(<"$piped/status") == 0 ]] || e2e_fail "keys from a pipe: exit status $(<"$piped/status")"
[[ -s $piped/screen.err ]] && e2e_fail "keys from a pipe: wrote to standard error"
grep -qF "bitti." "$piped/screen.out" || e2e_fail "keys from a pipe: no \"İşlem bitti.\" in the screen"
cmp -s "$piped/ornekDizin.txt" "$freq_fixture" || e2e_fail "keys from a pipe: the list differs"
expect_folder "keys from a pipe" "$piped" "ornek.txt ornekDizin.txt screen.err screen.out status"

# --- The command line ---------------------------------------------------------
cli=$(e2e_workdir)
mkdir -p "$cli/metin" "$cli/çıktı"
cp "$sample23" "$cli/metin/ornek.txt"
cp "$sample20a" "$cli/sözlük.txt"
(cd "$cli" && "$kavinta23" -c metin/ornek.txt -o çıktı >stdout 2>stderr)
status=$?
[[ $status == 0 ]] || e2e_fail "kavinta23 -c -o: exit status $status: $(cat "$cli/stderr")"
expect_index_files "kavinta23 -c -o" "$cli/çıktı"
[[ $(<"$cli/stdout") == *"yazıldı: çıktı\\ornekDizin.txt çıktı\\ornekSorun.txt çıktı\\MBS.txt" ]] ||
  e2e_fail "kavinta23 -c -o: unexpected summary: $(<"$cli/stdout")"
(cd "$cli" && "$kavinta20a" sözlük >stdout 2>stderr)
status=$?
[[ $status == 0 ]] || e2e_fail "kavinta20a with a Turkish name: exit status $status: $(cat "$cli/stderr")"
cmp -s "$cli/sözlükDizin.txt" "$freq_fixture" || e2e_fail "kavinta20a with a Turkish name: the list differs"
run_check_no_temporary "$cli"

# --- The command line in a console of its own waits for a key --------------
run_use own
folder=$(windows_path "$own")
wanted="$folder\\ornek.txt: 12 kelime, 4 madde başı; yazıldı: $folder\\ornekDizin.txt"
wanted+=" $folder\\ornekSorun.txt $folder\\MBS.txt"
e2e_wait_for "Pencereyi kapatmak için bir tuşa basın." 30
e2e_screen | grep -qF "$wanted" || e2e_fail "a console of its own: no summary \"$wanted\""
sleep 1
[[ -s $E2E_STATUS_FILE ]] && e2e_fail "a console of its own: ended without a key"
expect_index_files "a console of its own" "$own"
e2e_send_text x
run_wait_exit own 10
[[ $E2E_EXIT_STATUS == 0 ]] || e2e_fail "a console of its own: exit status $E2E_EXIT_STATUS"

# --- In the console of a command prompt it does not wait ---------------------
run_wait_exit shared 30
[[ $E2E_EXIT_STATUS == 0 ]] || e2e_fail "a command prompt's console: exit status $E2E_EXIT_STATUS"
e2e_screen | grep -qF "madde başı; yazıldı: çıktı\\ornekDizin.txt" ||
  e2e_fail "a command prompt's console: no summary with the path \"çıktı\\ornekDizin.txt\""
e2e_screen | grep -qF "Pencereyi" && e2e_fail "a command prompt's console: the wait line shows"
cmp -s "$shared/çıktı/ornekDizin.txt" "$freq_fixture" ||
  e2e_fail "a command prompt's console: the list differs"

e2e_pass "a console run, Ctrl-C while reading, keys from a pipe, the screen to a file, the command line (its own console and a shared one), a small console and an alphabet from kavinta.ini and --alphabet under Wine"

# Both programs under a tight address-space limit (ulimit -v 120000, about
# 120 MB) on a text of 5,000,000 words, keys from a pipe: each run ends with
# exit status 0, either complete or on the red message that memory was not
# enough, with no file of a failed run left behind and the terminal reset at
# the end of the screen output; never an abort.
#
# Usage: bash memory_e2e.sh PATH-TO-kavinta23 PATH-TO-kavinta20a
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/runs.sh"

kavinta23=$1
kavinta20a=$2
[[ $kavinta23 == /* ]] || kavinta23="$PWD/$kavinta23"
[[ $kavinta20a == /* ]] || kavinta20a="$PWD/$kavinta20a"

# A build with AddressSanitizer or ThreadSanitizer maps terabytes of shadow
# memory as it starts, which no address-space limit leaves room for: such a
# build has nothing to show here.
if grep -aq -e __asan_init -e __tsan_init "$kavinta23"; then
  e2e_pass "not run: the programs are built with a sanitizer"
fi

work=$(e2e_workdir)
cd "$work" || e2e_fail "no work folder"
# 500,000 lines of a location and ten words.
yes "001 ev gel.di gel çay su kitap ev.de okul-da yol göz" | head -n 500000 >buyuk.txt

for entry in "kavinta20a $kavinta20a buyuk\r" "kavinta23 $kavinta23 buyuk\rE"; do
  read -r name prog keys <<<"$entry"
  rm -f buyukDizin.txt buyukSorun.txt MBS.txt
  (
    ulimit -v 120000
    printf "$keys" | "$prog" >screen.out 2>stderr.out
  )
  status=$?
  [[ $status == 0 ]] || e2e_fail "$name under ulimit -v 120000: exit status $status: $(cat stderr.out)"
  if grep -aq "Bellek yetmedi" screen.out; then
    [[ ! -e buyukDizin.txt ]] || e2e_fail "$name: a file written after memory was not enough"
  else
    grep -aq "İşlem bitti." screen.out || e2e_fail "$name: neither complete nor the memory message"
    grep -aq "Toplam kelime:.5000000" buyukDizin.txt || e2e_fail "$name: the run is not complete"
  fi
  # The terminal is reset: colours and the cursor.
  [[ $(tail -c 20 screen.out) == *$'\e[?25h' ]] || e2e_fail "$name: the cursor is not shown again at the end"
  run_check_no_temporary "$work"
done

# A Windows-1254 text of 5,000,000 words and some 100,000 heads is read in
# two halves at once, which takes more memory than one reading: where the
# halves do not fit, the reading starts over on one thread, and the run
# completes as it does on one thread.
corpus_gen="$(dirname "$kavinta23")/corpus_gen"
if [[ -x $corpus_gen ]]; then
  "$corpus_gen" --program 23 --words 5000000 --forms 2000000 --out genis.txt ||
    e2e_fail "corpus_gen failed"
  mkdir -p cikti
  (
    ulimit -v 120000
    "$kavinta23" -q -o cikti genis.txt >stdout.out 2>stderr.out
  )
  status=$?
  [[ $status == 0 ]] || e2e_fail "kavinta23 -q on a wide vocabulary under ulimit -v 120000: status $status: $(cat stderr.out)"
  grep -aq "Toplam kelime:.5000000" cikti/genisDizin.txt ||
    e2e_fail "kavinta23 -q on a wide vocabulary: the index is not complete"

  # Under a limit that grows step by step, the first 5,000,000 bytes of that
  # text (read in two halves) and a frequency text of the same size fail
  # only below some limit and succeed from there on, with the files of a run
  # without a limit; one thread and two fail and succeed alike.
  head -c 5000000 genis.txt >dilim.txt
  "$corpus_gen" --program 20a --words 600000 --forms 80000 --out liste.txt ||
    e2e_fail "corpus_gen failed"
  rm -rf tam && mkdir tam
  "$kavinta23" -q -c -o tam dilim.txt >/dev/null && "$kavinta20a" -q -o tam liste.txt >/dev/null ||
    e2e_fail "the runs without a limit failed"
  for entry in "kavinta23 $kavinta23 dilim -c" "kavinta20a $kavinta20a liste"; do
    read -r name prog text counts <<<"$entry"
    succeeded_at=""
    for limit in $(seq 24 8 200); do
      statuses=""
      for threads in 1 2; do
        rm -rf sinir && mkdir sinir
        (
          ulimit -v $((limit * 1024))
          "$prog" -q $counts -j "$threads" -o sinir "$text.txt" >/dev/null 2>stderr.out
        )
        status=$?
        case $status in
          0) cmp -s "sinir/${text}Dizin.txt" "tam/${text}Dizin.txt" ||
               e2e_fail "$name -j $threads under $limit MiB: the index differs from a run without a limit" ;;
          3) grep -q "bellek yetmedi" stderr.out ||
               e2e_fail "$name -j $threads under $limit MiB: status 3 without the memory message"
             [[ -z $(ls sinir) ]] || e2e_fail "$name -j $threads under $limit MiB: a file after memory ran out" ;;
          *) e2e_fail "$name -j $threads under $limit MiB: status $status: $(cat stderr.out)" ;;
        esac
        statuses="$statuses$status"
      done
      [[ $statuses == 00 || $statuses == 33 ]] ||
        e2e_fail "$name under $limit MiB: one thread and two end differently ($statuses)"
      if [[ $statuses == 00 ]]; then
        [[ -n $succeeded_at ]] || succeeded_at=$limit
      elif [[ -n $succeeded_at ]]; then
        e2e_fail "$name succeeds under $succeeded_at MiB but fails under $limit MiB"
      fi
    done
    [[ -n $succeeded_at ]] || e2e_fail "$name never succeeded under 200 MiB"
  done
fi

e2e_pass "5,000,000 words under ulimit -v 120000: status 0, complete or the memory message; a wide vocabulary complete; more memory never fails a run that less memory completes"

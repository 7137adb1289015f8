# Both programs on one thread and on two (--threads 1 and 2): byte for byte
# the same files, on texts above every size from which the work is split in
# two (a text of more than 4 MiB, more than 262,144 records and 65,536
# distinct words), in Windows-1254, in UTF-8 and in UTF-8 with a byte order
# mark, and on every fixture of the tests. A build with ThreadSanitizer
# (make test-tsan) runs this script too: a race it finds fails the run.
#
# Usage: bash threads_e2e.sh PATH-TO-kavinta23 PATH-TO-kavinta20a
source "$(dirname "$0")/lib.sh"

kavinta23=$1
kavinta20a=$2
[[ $kavinta23 == /* ]] || kavinta23="$PWD/$kavinta23"
[[ $kavinta20a == /* ]] || kavinta20a="$PWD/$kavinta20a"
here=$(cd "$(dirname "$0")" && pwd)
corpus_gen="$(dirname "$kavinta23")/corpus_gen"
[[ -x $corpus_gen ]] || e2e_fail "corpus_gen is not beside the programs"

work=$(e2e_workdir)
cd "$work" || e2e_fail "no work folder"
mkdir -p texts
"$corpus_gen" --program 23 --words 700000 --forms 300000 --out texts/dizin.txt ||
  e2e_fail "corpus_gen failed"
"$corpus_gen" --program 20a --words 700000 --forms 300000 --out texts/liste.txt ||
  e2e_fail "corpus_gen failed"
for name in dizin liste; do
  iconv -f WINDOWS-1254 -t UTF-8 "texts/$name.txt" >"texts/${name}_utf8.txt" || e2e_fail "iconv failed"
  { printf '\357\273\277'; cat "texts/${name}_utf8.txt"; } >"texts/${name}_bom.txt"
done
[[ $(stat -c %s texts/dizin.txt) -gt $((4 << 20)) ]] || e2e_fail "the index text is not above 4 MiB"
for fixture in "$here"/../index/fixtures/*.txt "$here"/../freq/fixtures/*.txt "$here"/../../examples/*.txt; do
  cp "$fixture" "texts/fixture_$(basename "$fixture")"
done

runs=0
for text in texts/*.txt; do
  name=$(basename "$text" .txt)
  for program in "$kavinta23" "$kavinta20a"; do
    case "$(basename "$program")/$name" in
      kavinta23/liste*) continue ;;   # a text without locations
      kavinta20a/dizin*) continue ;;  # the same words as the index's
    esac
    counts=()
    [[ $program == "$kavinta23" ]] && counts=(-c)
    for threads in 1 2; do
      rm -rf "out$threads" && mkdir "out$threads"
      "$program" -q "${counts[@]}" -j "$threads" -o "out$threads" "$text" >/dev/null 2>stderr
      status=$?
      # An input without records ends with status 1 on both sides alike.
      [[ $status == 0 || $status == 1 ]] ||
        e2e_fail "$(basename "$program") -j $threads $name: exit status $status: $(head -c 2000 stderr)"
      # Its texts number their lines without zeros, which the index tells.
      grep -v "yer numaraları eşit uzunlukta değil" stderr >stderr.other
      [[ ! -s stderr.other || $status == 1 ]] ||
        e2e_fail "$(basename "$program") -j $threads $name wrote to standard error: $(head -c 2000 stderr.other)"
    done
    diff -r out1 out2 >/dev/null || e2e_fail "$(basename "$program") $name: one thread and two differ"
    runs=$((runs + 1))
  done
done
e2e_pass "$runs texts, each the same on one thread and on two"

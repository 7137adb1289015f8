# A terminal smaller than the 80x25 the screens need, for both programs:
#   - kavinta23 started at 60x20 asks for a larger window, with the size it
#     has now, and keeps asking while the terminal grows to 70x22; at 100x30
#     the banner shows on a cleared screen and the run completes as usual;
#   - kavinta20a started at 60x20 ends on a key pressed during the wait:
#     status 0, nothing written, the request left above the shell's prompt,
#     the terminal as it was.
# Nothing here depends on how fast the machine is: every check waits until
# the screen settles on what it expects (a frame may reach the terminal in
# pieces), with time limits far above a busy machine's, which only a fault
# reaches.
#
# Usage: bash window_size_e2e.sh PATH-TO-kavinta23 PATH-TO-kavinta20a
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/runs.sh"

kavinta23=$1
kavinta20a=$2
here=$(cd "$(dirname "$0")" && pwd)
index_fixtures="$here/../index/fixtures"

grown=$(e2e_workdir)
cp "$here/../../examples/ornek.txt" "$grown/ornek.txt"
left=$(e2e_workdir)
cp "$here/../freq/fixtures/ornek.txt" "$left/ornek.txt"
run_start grown "$grown" "$kavinta23" 60 20
run_start left "$left" "$kavinta20a" 60 20

limit=60

# The request, broken to the window's width, in the terminal's own colours.
request_shows() {
  e2e_expect_text 1 1 "$1"
  e2e_expect_text 2 1 "$2"
  e2e_read_colours
  e2e_expect_colours 1 1 7 37 40
  e2e_cursor_visible && e2e_fail "the cursor shows during the wait"
  return 0
}
for name in grown left; do
  run_use "$name"
  e2e_settle $limit request_shows "Pencere en az 80 × 25 olmalı, şimdi 60 × 20. Lütfen" \
    "büyütünüz; çıkmak için bir tuşa basınız."
done

# A key ends the wait and the run.
run_use left
e2e_send_text q
run_wait_exit left $limit
[[ $E2E_EXIT_STATUS == 0 ]] || e2e_fail "a key in the wait: exit status $E2E_EXIT_STATUS"
run_check_restored left
e2e_screen | grep -qF "Pencere en az 80 × 25" || e2e_fail "the request did not stay"
[[ $(ls -A "$left") == ornek.txt ]] || e2e_fail "files written: $(ls -A "$left")"

# Still too small: the request follows the window.
e2e_tmux resize-window -t grown -x 70 -y 22 || e2e_fail "cannot resize"
run_use grown
e2e_settle $limit request_shows \
  "Pencere en az 80 × 25 olmalı, şimdi 70 × 22. Lütfen büyütünüz; çıkmak" "için bir tuşa basınız."
[[ -s $E2E_STATUS_FILE ]] && e2e_fail "the run ended while the window was too small"
# Large enough: the banner, and nothing of the request.
banner_shows() {
  e2e_expect_text 8 25 "Kavinta 2.3"
  e2e_read_colours
  e2e_expect_colours 8 25 11 93 46
  e2e_expect_colours 8 1 24 93 46 # the cleared window is the screen
  e2e_screen | grep -qF "Pencere" && e2e_fail "the request stayed under the banner"
  return 0
}
e2e_tmux resize-window -t grown -x 100 -y 30 || e2e_fail "cannot resize"
e2e_settle $limit banner_shows
e2e_send_text ornek
e2e_send_key Enter
e2e_send_text E
e2e_wait_for "İşlem bitti." $limit
for pair in "ornekDizin.txt ornekDizin.E.txt" "ornekSorun.txt ornekSorun.txt" "MBS.txt MBS.txt"; do
  read -r written expected <<<"$pair"
  cmp -s "$grown/$written" "$index_fixtures/$expected" || e2e_fail "$written differs from $expected"
done
e2e_send_text x
run_wait_exit grown $limit
[[ $E2E_EXIT_STATUS == 0 ]] || e2e_fail "the grown run: exit status $E2E_EXIT_STATUS"
run_check_restored grown

e2e_pass "the request for a larger window, followed while the window grows, and a key that ends it"

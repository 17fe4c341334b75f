# The limits every run of a fuzz target holds, in the smoke tests and in the campaigns (sourced):
# no allocation of over 64 MB (the largest a reader keeps is a recording's 1 MB of text and its
# streams), no more than 1 GB in all, and an input within a second (libFuzzer's finest limit;
# the targets check the readers' own 100 ms of processor time). The round trip plays a whole
# game and watches it again, which takes up to a second alone and several beside other work:
# its limit is 10 s.
#   fuzz_limits NAME     prints the options for target NAME
fuzz_limits() {
    case "$1" in
    roundtrip) timeout=10 ;;
    *) timeout=1 ;;
    esac
    echo "-timeout=$timeout -malloc_limit_mb=64 -rss_limit_mb=1024"
}

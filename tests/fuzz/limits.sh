# The limits every run of a fuzz target holds, in the smoke tests and in the campaigns (sourced):
# an input takes at most a second (libFuzzer's finest limit; the targets check the readers' own
# 100 ms), no allocation of over 64 MB (the largest a reader keeps is a recording's 1 MB of text
# and its streams), no more than 1 GB in all, and inputs up to the recording's limit.
fuzz_limits="-timeout=1 -malloc_limit_mb=64 -rss_limit_mb=1024"

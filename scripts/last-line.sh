# Shared by the scripts that use a build's result (sourced, not run).

# last_line COMMAND...: runs a step that prints its result (a build's directory, a stack's
# prefix) on its last line, and prints that line. A step that fails or prints nothing fails here
# too, with a message, and so ends the calling script (set -e): a failed build is never served,
# run or packaged.
last_line() {
    last_line_output=$("$@") || {
        last_line_status=$?
        echo "$0: '$*' failed (exit status $last_line_status)" >&2
        return "$last_line_status"
    }
    if [ -z "$last_line_output" ]; then
        echo "$0: '$*' printed no result" >&2
        return 1
    fi
    printf '%s\n' "$last_line_output" | tail -n 1
}

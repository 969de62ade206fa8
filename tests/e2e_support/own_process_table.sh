#!/bin/sh
# Usage: own_process_table.sh COMMAND [ARGS...]
# Runs the command in a PID namespace of its own, with its own /proc, where one can be made (as
# root): the League client discovery of a program it starts then sees only the command's own
# processes, never another user's fake League client on a shared machine (nor they this one's).
# Elsewhere the command runs as it is.
if unshare --pid --fork --mount-proc true 2>/dev/null; then
  exec unshare --pid --fork --mount-proc "$@"
fi
exec "$@"

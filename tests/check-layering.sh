#!/usr/bin/env bash
# The build already refuses an include of a layer that a target does not link. This check
# catches the two ways around it: relative includes that climb out of a folder, and host
# headers (terminal, SDL, POSIX) used above platform/host.
set -u
root=${1:-.}
cd "$root" || exit 2
status=0
if grep -rnE '#include *"\.\./' app voice picker screen platform tests bench 2>/dev/null; then
  echo "relative includes that leave their folder (above)"; status=1
fi
host_headers='<(termios|unistd|fcntl|poll|signal|dirent|pty|SDL[^>]*|sys/[a-z_]+)\.h>|<SDL'
if grep -rnE "#include *$host_headers" app voice picker screen platform/*.cpp platform/*.h platform/internal 2>/dev/null; then
  echo "host headers used above platform/host (above)"; status=1
fi
exit $status

# Shell helpers shared by the demo and the benchmark (sourced, not run).

say() { printf '\n== %s\n' "$*"; }
# Prints a command as it could be typed (arguments with blanks or specials quoted).
show() {
  local out="+" arg
  for arg in "$@"; do
    if [[ $arg =~ ^[A-Za-z0-9_./=,:@%+-]+$ ]]; then out+=" $arg"; else out+=" '${arg//\'/\'\\\'\'}'"; fi
  done
  printf '%s\n' "$out"
}
# Prints a command, then runs it.
run() {
  show "$@"
  "$@"
}

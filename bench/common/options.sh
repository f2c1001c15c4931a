# The options the batch benchmarks share: --quick (short sources, one run), --runs N and --help,
# which prints the calling script's header comment up to line $1. Sets quick and runs.
bench_options() {
  local help_end=$1
  shift
  quick=0
  runs=3
  while [ $# -gt 0 ]; do
    case "$1" in
      --quick) quick=1; runs=1 ;;
      --runs) [ $# -ge 2 ] || { echo "bench: --runs needs a number" >&2; exit 2; }; runs=$2; shift ;;
      -h|--help) sed -n "2,${help_end}s/^# \{0,1\}//p" "$0"; exit 0 ;;
      *) echo "bench: unknown argument '$1' (try --help)" >&2; exit 2 ;;
    esac
    shift
  done
  [[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "bench: --runs needs a positive number" >&2; exit 2; }
}

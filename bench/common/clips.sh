# The batch benchmarks' clips: 8 names in CACHE/clips linked to CACHE/hd-short.mp4 (made by the
# caller), in the array clips.
link_clips() {
  local cache=$1
  mkdir -p "$cache/clips"
  clips=()
  for i in 1 2 3 4 5 6 7 8; do
    [ -f "$cache/clips/c$i.mp4" ] || ln -f "$cache/hd-short.mp4" "$cache/clips/c$i.mp4"
    clips+=("$cache/clips/c$i.mp4")
  done
}

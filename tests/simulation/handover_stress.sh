#!/usr/bin/env bash
# The hand-over's stress cases (or those FILTER names) in several processes
# at once, each loading the machine for the others: a wake-up that can be
# lost shows as a hang within seconds this way, where one process alone may
# run for minutes.
#   handover_stress.sh SIMULATION_TESTS PROCESSES REPEATS [FILTER]
# A process that hangs ends itself after 20 s without a finished round,
# saying what it waited for (the tests' own watch); one that does not end
# within ZV_HANDOVER_LIMIT_S seconds (default 600) is killed and reported.
set -euo pipefail
bin=$1 procs=$2 repeats=$3
limit=${ZV_HANDOVER_LIMIT_S:-600}
filter=${4:-'Handover.*:Pace.ALongWaitAnswersAParkAPaceChangeAndAStop'}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

started=$SECONDS
pids=()
for i in $(seq 1 "$procs"); do
  timeout -k 5 "$limit" "$bin" --gtest_filter="$filter" --gtest_repeat="$repeats" --gtest_brief=1 \
    >"$logs/$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in $(seq 1 "$procs"); do
  rc=0
  wait "${pids[$((i - 1))]}" || rc=$?
  if [ "$rc" != 0 ]; then
    failed=$((failed + 1))
    if [ "$rc" = 124 ] || [ "$rc" = 137 ]; then
      echo "process $i of $procs: no end after $limit s (killed)"
    else
      echo "process $i of $procs: exit code $rc"
    fi
    tail -n 30 "$logs/$i.log" | sed "s/^/  [$i] /"
  fi
done
echo "$procs processes x $repeats repeats of $filter: $failed failed, $((SECONDS - started)) s"
[ "$failed" = 0 ]

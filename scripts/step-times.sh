# Wall time per step, for scripts/test and scripts/sanitize-tests (sourced):
#   step "name"   ends the step before (if any) and starts this one
#   step_end      ends the current step
# Each step prints "[time] name: N s" when it ends. The script that sourced this first owns the
# run's list ($VORLU_STEP_LOG, shared with the scripts it calls) and prints every step of the
# run when it exits, a failed step marked as such.
if [ -z "${VORLU_STEP_LOG:-}" ]; then
  VORLU_STEP_LOG="$(mktemp)"
  export VORLU_STEP_LOG
  _steps_owner=1
else
  _steps_owner=0
fi
_step_name=""
_step_t0=0

step_end() {
  [ -n "$_step_name" ] || return 0
  local line
  line="$(printf '[time] %-24s %5d s' "$_step_name:" $(( $(date +%s) - _step_t0 )))"
  echo "$line"
  echo "$line" >> "$VORLU_STEP_LOG"
  _step_name=""
}

step() {
  step_end
  _step_name="$1"
  _step_t0=$(date +%s)
}

_steps_exit() {
  local rc=$?
  if [ $rc -ne 0 ] && [ -n "$_step_name" ]; then _step_name="$_step_name (failed)"; fi
  step_end
  if [ "$_steps_owner" = 1 ]; then
    echo "[time] steps of this run ($(nproc) cores, load average at the end $(cut -d' ' -f1-3 /proc/loadavg)):"
    sed 's/^\[time\]//' "$VORLU_STEP_LOG"
    rm -f "$VORLU_STEP_LOG"
  fi
  return $rc
}
trap _steps_exit EXIT

// The blend weight of a crossfade at t in [0, 1]: an ease in and out whose steepness is the exponent.
export function crossfade(t, exponent = 1) {
  const e = Number.isFinite(exponent) ? exponent : 1;
  const x = Number.isFinite(t) ? Math.min(Math.max(t, 0), 1) : 0;
  return x < 0.5 ? 0.5 * (2 * x) ** e : 1 - 0.5 * (2 * (1 - x)) ** e;
}

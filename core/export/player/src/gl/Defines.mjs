// The define lines of a feature mask. Masks reach past bit 31 and JavaScript's bitwise operators are 32-bit, so
// the bits are tested arithmetically; a mask is exact up to 2^53, which holds every bit the shaders know.
const MAX_BIT = 53;

export function maskBits(defs) {
  const bits = [];
  let rest = Math.floor(Number(defs));
  if (!Number.isFinite(rest) || rest < 0) return bits;
  for (let bit = 0; bit < MAX_BIT && rest > 0; ++bit) {
    if (rest % 2 === 1) bits.push(bit);
    rest = Math.floor(rest / 2);
  }
  return bits;
}

// "#define D<k>\n" for every set bit of defs and every extra bit, each once, in increasing order.
export function defineLines(defs, extraBits = []) {
  const bits = [...new Set([...maskBits(defs), ...extraBits])].sort((a, b) => a - b);
  return bits.map((bit) => `#define D${bit}\n`).join('');
}

import { RenderTarget } from './RenderTargets.mjs';

// The glow: the frame above the threshold, blurred at four halving sizes in two stages each, then their maximum
// added over the picture. Computed on the first frame of an accumulation and reused by the others.
const LEVELS = 4;
const STEP = 1.4142;

export class GlowChain {
  constructor(gl) {
    this.gl = gl;
    // Only the first blur keeps values above 1; the threshold has removed what lies below it.
    this.levels = Array.from({ length: LEVELS }, (_, level) => [
      new RenderTarget(gl, false, gl.LINEAR, level === 0),
      new RenderTarget(gl, false, gl.LINEAR),
    ]);
    this.ready = false;
  }

  run(renderer, source, width, height, threshold) {
    this.ready = false;
    let offset = [1 / width, 1 / height];
    let input = source;
    for (let step = 0; step <= LEVELS; ++step) {
      const level = Math.max(0, step - 1);
      const divisor = 2 ** level;
      const [first, second] = this.levels[level];
      const w = Math.max(1, Math.floor(width / divisor));
      const h = Math.max(1, Math.floor(height / divisor));
      if (!first.ensure(w, h) || !second.ensure(w, h)) return;
      first.bind();
      if (step === 0) {
        renderer.drawTexture('blurThreshold', input, null, { uOffset: [offset[0], 0, 0, offset[1]], uThreshold: threshold });
      } else {
        renderer.drawTexture('blurLevel', input, null, { uOffset: [offset[0], 0, 0, offset[1]], uLevel: 1 });
      }
      second.bind();
      renderer.drawTexture('blurLevel', first.texture, null, {
        uOffset: [STEP * offset[0], 0, 0, STEP * offset[1]], uLevel: 1,
      });
      input = second.texture;
      offset = offset.map((value) => value * STEP * STEP);
    }
    this.ready = true;
  }

  composite(renderer, level) {
    renderer.drawTexture('glow', this.levels.map(([, second]) => second.texture), null, { uLevel: level });
  }

  release() {
    for (const pair of this.levels) for (const target of pair) target.release();
    this.ready = false;
  }
}

import { DataError } from '../load/DataError.mjs';
import { isObject, numberOf } from '../scene/Values.mjs';

// One playing animation: its clock, its fades and the frame it shows. Times are seconds, frames the
// animation's own.

// The description's "animations": {start, end, fps, controlsCamera} each; a bad entry is a data error.
export function readAnimationRanges(list) {
  if (!Array.isArray(list)) return [];
  return list.map((map) => {
    if (!isObject(map)) throw new DataError('an animation is not an object');
    const start = numberOf(map, 'start', 0);
    const end = Math.max(start, numberOf(map, 'end', start));
    const fps = numberOf(map, 'fps', 24);
    return { start, end, fps: fps > 0 ? fps : 24, controlsCamera: map.controlsCamera !== false };
  });
}

// The play options of a start-up entry or a snapshot's "animations" entry, checked.
export function playOptions(map) {
  const seconds = (key) => Math.max(0, Number.isFinite(map?.[key]) ? map[key] : 0);
  return {
    delay: seconds('delay'),
    fadeInTime: seconds('fadeInTime'),
    loop: map?.loop === true,
    invert: map?.invert === true,
  };
}

export class Playback {
  constructor(index, range, options) {
    this.index = index;
    this.range = range;
    this.options = options;
    this.elapsed = -options.delay;
    this.fadeOut = null;
  }

  advance(seconds) {
    this.elapsed += seconds;
    if (this.fadeOut) this.fadeOut.elapsed += seconds;
  }

  stop(fadeOutTime) {
    if (!this.fadeOut) this.fadeOut = { time: Math.max(0, fadeOutTime), elapsed: 0, from: this.weight };
  }

  get started() {
    return this.elapsed >= 0;
  }

  get stopped() {
    return this.fadeOut !== null && this.fadeOut.elapsed >= this.fadeOut.time;
  }

  // Whether the frame still changes: waiting, fading, looping or before the end.
  get moving() {
    if (this.stopped) return false;
    if (!this.started || this.fadeOut || this.options.loop || this.elapsed < this.options.fadeInTime) return true;
    return this.elapsed * this.range.fps < this.range.end - this.range.start;
  }

  // How much of the animation shows, from its fade in and fade out.
  get weight() {
    if (!this.started) return 0;
    const fadeIn = this.options.fadeInTime > 0 ? Math.min(1, this.elapsed / this.options.fadeInTime) : 1;
    if (!this.fadeOut) return fadeIn;
    const left = this.fadeOut.time > 0 ? 1 - this.fadeOut.elapsed / this.fadeOut.time : 0;
    return Math.max(0, Math.min(fadeIn, this.fadeOut.from * left));
  }

  // The frame shown: from the start (the end when inverted), wrapped when looping, else held at the last.
  get frame() {
    const { start, end, fps } = this.range;
    const length = end - start;
    let offset = Math.max(0, this.elapsed) * fps;
    if (this.options.loop && length > 0) offset %= length;
    else offset = Math.min(offset, length);
    return this.options.invert ? end - offset : start + offset;
  }
}

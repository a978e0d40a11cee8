// Where callouts, pictures and notes land on the screen, as the viewport places them. Screen units are half
// pixels: dividing by the viewport's side in pixels gives clip space. A placement is the affine map of a quad's
// vertices to clip space, [xx, xy, yx, yy, tx, ty]: clip = x (xx, xy) + y (yx, yy) + (tx, ty).

// The largest rectangle of the camera's aspect inside the viewport, in pixels.
export function cameraFrameSize([width, height], aspect) {
  if (height * aspect > width) return [width, width / aspect];
  return [height * aspect, height];
}

// The low edge of a box moved to the nearest whole pixel; the box keeps its extent.
export function snapLowEdge(centre, extent, side) {
  return 2 * Math.round((centre - extent + side) * 0.5) - side + extent;
}

const clampUnit = (value) => Math.min(1, Math.max(-1, value));
const positive = ([x, y]) => x > 0 && y > 0;

// A picture of `pictureSize` pixels at `view` (-1 to 1, y up), turned by `degrees`, scaled, fitted inside the
// camera frame first when it resizes with the viewport. Null when nothing would show.
export function placePicture(viewport, aspect, pictureSize, { view, degrees = 0, scale = 1, resize = false }) {
  if (!positive(viewport) || !positive(pictureSize)) return null;
  const frame = cameraFrameSize(viewport, aspect);
  let size = pictureSize;
  if (resize) {
    size = frame[1] * pictureSize[0] > frame[0] * pictureSize[1]
      ? [frame[0], (frame[0] * pictureSize[1]) / pictureSize[0]]
      : [(frame[1] * pictureSize[0]) / pictureSize[1], frame[1]];
  }
  size = size.map((value) => value * scale);
  if (!positive(frame) || !positive(size)) return null;
  const radians = (degrees * Math.PI) / 180;
  const [cos, sin] = [Math.cos(radians), Math.sin(radians)];
  // The box around the turned picture.
  const extent = [Math.abs(cos) * size[0] + Math.abs(sin) * size[1], Math.abs(cos) * size[1] + Math.abs(sin) * size[0]];
  const t = [0, 1].map((axis) =>
    snapLowEdge(view[axis] * frame[axis] - clampUnit(view[axis]) * extent[axis], extent[axis], viewport[axis]));
  const [w, h] = viewport;
  return [(cos * size[0]) / w, (sin * size[0]) / h, (-sin * size[1]) / w, (cos * size[1]) / h, t[0] / w, t[1] / h];
}

// A callout's label rectangle in clip space and its opacity, from its anchor point's clip position and view
// direction; null when it does not show. `callout`: offset "so", anchor "sa", size "ss", angle "va" (radians),
// distance "vd", fixed size. `facing` is the node's x axis, `backward` the camera's z axis.
export function placeCallout(viewport, projection, clip, callout, facing, backward) {
  if (!positive(viewport) || !(clip[3] > 0)) return null;
  let opacity = 1;
  const { offset, anchor, size, angle, distance, fixed } = callout;
  if (distance > 0) {
    if (clip[3] >= distance) return null;
    // Full up to 7/8 of the distance, then fading out.
    opacity = Math.min(1, 8 - (8 * clip[3]) / distance);
  }
  if (angle < Math.PI) {
    const length = Math.hypot(...facing) || 1;
    const dot = (facing[0] * backward[0] + facing[1] * backward[1] + facing[2] * backward[2]) / length;
    // Rounding may push the product of unit vectors past 1, where acos gives NaN.
    const theta = Math.acos(Math.min(1, Math.max(-1, dot)));
    opacity *= Math.min(1, Math.max(0, 3 - (3 * theta) / angle));
  }
  if (!(opacity > 0)) return null;
  const ndc = [clip[0] / clip[3], clip[1] / clip[3]];
  let half;
  let centre;
  let scale;
  if (fixed) {
    half = [0, 1].map((axis) => size[axis] / viewport[axis]);
    centre = [0, 1].map((axis) => {
      const c = ndc[axis] + offset[axis] / viewport[axis] - half[axis] * anchor[axis];
      // The label's left and bottom edges on whole pixels, so its texels meet the screen's one to one.
      const edge = Math.round(((c - half[axis]) * 0.5 + 0.5) * viewport[axis]);
      return (edge / viewport[axis]) * 2 - 1 + half[axis];
    });
    scale = [1 / viewport[0], 1 / viewport[1]];
  } else {
    half = [(projection[0] * size[0]) / clip[3], (projection[5] * size[1]) / clip[3]];
    centre = [0, 1].map((axis) => ndc[axis] + offset[axis] / clip[3] - half[axis] * anchor[axis]);
    scale = [0, 1].map((axis) => (size[axis] > 0 ? half[axis] / size[axis] : 0));
  }
  return { opacity, depth: clip[3], centre, half, placement: [scale[0], 0, 0, scale[1], centre[0], centre[1]] };
}

// Whether a clip-space point lies strictly inside the unit quad a placement maps.
export function insidePlacement(placement, [x, y]) {
  const [xx, xy, yx, yy, tx, ty] = placement;
  const det = xx * yy - xy * yx;
  if (!(Math.abs(det) > 0)) return false;
  const [dx, dy] = [x - tx, y - ty];
  const u = (dx * yy - dy * yx) / det;
  const v = (dy * xx - dx * xy) / det;
  return Math.abs(u) < 1 && Math.abs(v) < 1;
}

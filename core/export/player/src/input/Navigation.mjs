import {
  Projection, applyFloorObstacle, cameraProjectionMatrix, cameraWorldMatrix, clampDistance, clampPitch, clampYaw,
} from '../camera/CameraState.mjs';

// Mouse, touch and wheel navigation of a loaded scene, as the viewport moves its camera: the left button (or one
// finger) orbits, the middle one zooms, the right one pans; a press released without a drag is a tap.

const ORBIT_DEGREES_PER_PIXEL = 0.5;
const ZOOM_STEPS_PER_PIXEL = 0.1;
// Wheel steps per deltaY unit by deltaMode: pixels, lines, pages.
const WHEEL_SCALE = [0.01, 0.5, 1];
// Pointer travel in CSS pixels past which a press is a drag rather than a tap.
const DRAG_THRESHOLD = 4;
const BUTTON_ACTION = ['orbit', 'zoom', 'pan'];

// Zoom by wheel steps: each step scales the distance by 1.03, and at least by half a unit.
export function zoomedDistance(state, steps) {
  const distance = state.distance;
  const factor = 1.03 ** Math.abs(steps);
  let zoomed = steps < 0 ? distance / factor : distance * factor;
  if (Math.abs(steps / 2) > Math.abs(zoomed - distance)) zoomed = distance + steps / 2;
  return clampDistance(state, Math.max(0, zoomed));
}

// The wheel event's steps; positive moves away.
export function wheelSteps(event, invert) {
  const scale = WHEEL_SCALE[event.deltaMode] ?? WHEEL_SCALE[0];
  const steps = Number(event.deltaY) * scale;
  if (!Number.isFinite(steps)) return 0;
  return invert ? -steps : steps;
}

// Moves the camera state by a pointer delta in canvas pixels for the action; false when the camera's flags do not
// allow it. size: the canvas's width and height, and the scene's viewport mode its picture is framed by.
export function moveCamera(state, action, dx, dy, size) {
  if (action === 'orbit') {
    if (!state.rotationEnabled) return false;
    state.yaw = clampYaw(state, state.yaw - ORBIT_DEGREES_PER_PIXEL * dx * state.sensitivity);
    state.pitch = clampPitch(state, state.pitch + ORBIT_DEGREES_PER_PIXEL * dy * state.sensitivity);
  } else if (action === 'zoom') {
    if (!state.zoomEnabled) return false;
    state.distance = zoomedDistance(state, dy * ZOOM_STEPS_PER_PIXEL);
  } else if (action === 'pan') {
    if (!state.panEnabled) return false;
    const projection = cameraProjectionMatrix(state, size.width / size.height, size.viewportMode).elements;
    const depth = state.projection === Projection.ORTHOGRAPHIC ? 1 : state.distance;
    const across = (-2 * dx * depth) / size.width / projection[0];
    const up = (2 * dy * depth) / size.height / projection[5];
    const world = cameraWorldMatrix(state).elements;
    for (let axis = 0; axis < 3; ++axis) state.target[axis] += across * world[axis] + up * world[4 + axis];
  } else {
    return false;
  }
  return true;
}

export class Navigation {
  // viewer: its camera and invalidate(); options.obstacle keeps the camera above the floor; options.invertWheel
  // reverses the wheel; options.viewportMode frames the picture, so that a pan follows the pointer; options.surface is the canvas; options.onTap(x, y) receives a tap at element coordinates in CSS pixels.
  constructor(viewer, element, options = {}) {
    this.viewer = viewer;
    this.element = element;
    this.options = options;
    this.press = null;
    element.addEventListener('pointerdown', (event) => this.#down(event));
    element.addEventListener('pointermove', (event) => this.#move(event));
    element.addEventListener('pointerup', (event) => this.#up(event));
    element.addEventListener('pointercancel', () => (this.press = null));
    element.addEventListener('wheel', (event) => this.#wheel(event), { passive: false });
  }

  #point(event) {
    const box = this.element.getBoundingClientRect();
    return { x: event.clientX - box.left, y: event.clientY - box.top };
  }

  #down(event) {
    // Touch and pen press with button 0, as the left mouse button.
    // Presses on the page parts over the canvas (buttons, the snapshot list) are theirs.
    if (this.options.surface && event.target !== this.options.surface && event.target !== this.element) return;
    const action = BUTTON_ACTION[event.button];
    if (!action || (this.press && this.press.id !== event.pointerId)) return;
    const point = this.#point(event);
    this.press = { id: event.pointerId, action, start: point, last: point, dragged: false };
    this.element.setPointerCapture?.(event.pointerId);
  }

  #move(event) {
    const press = this.press;
    if (!press || press.id !== event.pointerId) return;
    const point = this.#point(event);
    if (Math.hypot(point.x - press.start.x, point.y - press.start.y) > DRAG_THRESHOLD) press.dragged = true;
    const [dx, dy] = [point.x - press.last.x, point.y - press.last.y];
    press.last = point;
    if (!press.dragged || (dx === 0 && dy === 0)) return;
    this.#change(press.action, dx, dy);
  }

  #up(event) {
    const press = this.press;
    if (!press || press.id !== event.pointerId) return;
    this.press = null;
    if (!press.dragged && press.action === 'orbit') this.options.onTap?.(press.start.x, press.start.y);
  }

  #wheel(event) {
    event.preventDefault();
    const state = this.viewer.camera;
    if (!state?.zoomEnabled) return;
    const steps = wheelSteps(event, this.options.invertWheel);
    if (steps === 0) return;
    state.distance = zoomedDistance(state, steps);
    this.#changed();
  }

  #change(action, dx, dy) {
    const state = this.viewer.camera;
    if (!state) return;
    const size = {
      width: Math.max(1, this.element.clientWidth),
      height: Math.max(1, this.element.clientHeight),
      viewportMode: this.options.viewportMode,
    };
    if (moveCamera(state, action, dx, dy, size)) this.#changed();
  }

  // A moved camera shows a new view: the renderer sees the new matrices and starts its accumulation over.
  #changed() {
    const state = this.viewer.camera;
    if (this.options.obstacle) applyFloorObstacle(state);
    this.options.onCameraChange?.();
    this.viewer.invalidate();
  }
}

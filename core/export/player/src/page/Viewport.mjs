// The viewer of one ".mivo-viewport" element: its page parts, its WebGL context, the loading of its scene and
// its events.
import { DataBlocks } from '../load/DataBlocks.mjs';
import { loadingSteps } from '../load/LoadingSteps.mjs';
import { VersionMismatch, download, readDataFile, readInline } from '../load/Loader.mjs';
import { MergedData } from '../load/MergedData.mjs';
import { attachInput } from '../input/Input.mjs';
import { Mivo } from '../Mivo.mjs';
import { pickNode } from '../render/Picking.mjs';
import { drawScene as drawSceneFrame, restoreScene as restoreSceneObjects } from '../render/SceneDrawing.mjs';
import { ErrorKind, showErrorScreen } from './ErrorScreens.mjs';
import { Events } from './Events.mjs';
import { createFullscreenButton, fullscreenOffered, toggleFullscreen } from './Fullscreen.mjs';
import { ProgressBar } from './ProgressBar.mjs';
import { StepQueue } from './StepQueue.mjs';
import { hasFadeInKeyframes, insertDefaultStyles } from './StyleSheet.mjs';

// Layers write premultiplied colour (emission adds light where alpha is 0), so the page composites the frame as
// premultiplied; a Transparent background then blends its edges with the page unchanged.
const CONTEXT_ATTRIBUTES = { antialias: false, preserveDrawingBuffer: false, premultipliedAlpha: true };

function createContext(canvas) {
  for (const name of ['webgl', 'experimental-webgl']) {
    try {
      const gl = canvas.getContext(name, CONTEXT_ATTRIBUTES);
      if (gl) return gl;
    } catch {
      // The next name, else the no-WebGL screen.
    }
  }
  return null;
}

export class Viewport {
  // Settable before init.
  version = Mivo.version;
  supportHighDPI = Mivo.supportHighDPI;
  interactive = true;
  showProgressBar = true;
  createSnapshotButtons = true;

  #events = new Events(this);
  #element = null;
  #canvas = null;
  #gl = null;
  #fileName = undefined;
  #inline = false;
  #progressBar = null;
  #progress = 0;
  #scene = null;
  #contextLost = false;
  #contextRestored = null;
  #onScreen = true;
  #frameRequested = false;
  #loopRunning = false;
  #lastFrameTime = null;
  #lastChange = 0;
  #lastUserInput = 0;
  #lastCameraChange = 0;

  get viewport() {
    return this.#element;
  }
  get canvas() {
    return this.#canvas;
  }
  get fileName() {
    return this.#fileName;
  }
  get root() {
    return this.#scene?.root ?? null;
  }
  get camera() {
    return this.#scene?.camera ?? null;
  }
  get materials() {
    return this.#scene?.materials ?? null;
  }
  get animations() {
    return this.#scene?.animations ?? null;
  }
  get snapshots() {
    return this.#scene?.snapshots ?? null;
  }

  addEventListener(name, listener) {
    this.#events.add(name, listener);
  }

  removeEventListener(name, listener) {
    this.#events.remove(name, listener);
  }

  init(element, data) {
    this.#element = element;
    element.mivo = this;
    const document = element.ownerDocument;
    insertDefaultStyles(document);
    const window = document.defaultView;
    if (typeof window.mivoInit === 'function') window.mivoInit(this);

    this.#addPageParts(element);
    this.#gl = createContext(this.#canvas);
    if (!this.#gl) {
      showErrorScreen(element, ErrorKind.noWebGL);
      return this;
    }
    this.#watchContext();
    this.#watchInput();
    this.#watchSize();
    this.#load(data);
    return this;
  }

  // The progress bar, the canvas and the full-screen button, in that order in the element.
  #addPageParts(element) {
    const document = element.ownerDocument;
    if (this.showProgressBar) this.#progressBar = new ProgressBar(element);
    const canvas = document.createElement('canvas');
    canvas.className = 'mivo-canvas';
    Object.assign(canvas.style, { opacity: '0', imageRendering: 'pixelated', width: '100%', height: '100%' });
    element.appendChild(canvas);
    this.#canvas = canvas;
    if (fullscreenOffered(document)) {
      const button = createFullscreenButton(document);
      button.addEventListener('click', () => this.toggleFullscreenMode(button));
      element.appendChild(button);
    }
  }

  // A lost context is touched no more until it is restored; off screen nothing is drawn. The clock and "update"
  // go on meanwhile, and the current state shows when drawing resumes.
  #watchContext() {
    const canvas = this.#canvas;
    canvas.addEventListener('webglcontextlost', (event) => {
      event.preventDefault();
      if (this.#contextLost) return;
      this.#contextLost = true;
      let resolve;
      const promise = new Promise((done) => (resolve = done));
      this.#contextRestored = { promise, resolve };
    });
    canvas.addEventListener('webglcontextrestored', () => {
      this.#contextLost = false;
      this.#contextRestored?.resolve();
      this.#contextRestored = null;
      if (this.#scene) this.restoreScene(this.#scene);
      this.invalidate();
    });
    const window = this.#element.ownerDocument.defaultView;
    if (typeof window.IntersectionObserver === 'function') {
      new window.IntersectionObserver((entries) => {
        this.#onScreen = entries[entries.length - 1].isIntersecting;
        if (this.#onScreen) this.invalidate();
      }).observe(this.#element);
    }
  }

  #watchInput() {
    if (!this.interactive) return;
    const element = this.#element;
    element.addEventListener('contextmenu', (event) => event.preventDefault());
    for (const name of ['pointerdown', 'pointermove', 'wheel', 'keydown']) {
      element.addEventListener(name, () => (this.#lastUserInput = performance.now()), { passive: true });
    }
  }

  toggleFullscreenMode(button) {
    toggleFullscreen(this.#element, button);
  }

  // Both request a frame; the scene is drawn on the next animation frame.
  invalidate() {
    this.#lastChange = performance.now();
    this.#frameRequested = true;
  }

  draw() {
    this.invalidate();
  }

  // Loads another data file like the file form and adds its root under `parent` (the scene root by default). A
  // version mismatch shows the version screen; other failures leave the scene as it was. Resolves to whether
  // the data was added.
  async merge(url, parent = this.root) {
    try {
      const bytes = await download(url, () => {});
      const { description, dataPart, imageText } = await readDataFile(bytes, this.version);
      await this.addMergedRoot({ description, blocks: new DataBlocks(dataPart), imageText, parent });
      this.invalidate();
      return true;
    } catch (error) {
      if (error instanceof VersionMismatch) showErrorScreen(this.#element, ErrorKind.version, error);
      else console.warn(`Mivo: "${url}" could not be merged: ${error.message}`);
      return false;
    }
  }

  // MERGED ROOT: builds the merged data's node tree under `merged.parent`.
  async addMergedRoot(merged) {
    const scene = this.#scene;
    if (!scene) throw new Error('there is no scene to merge into');
    scene.mergedData ??= new MergedData(scene);
    await scene.mergedData.add(merged);
  }

  // CONTEXT RESTORE: makes every program, buffer and texture again.
  restoreScene(scene) {
    restoreSceneObjects(scene);
  }

  // DRAWING: draws the current view into the context.
  drawScene(scene, gl) {
    drawSceneFrame(scene, gl);
  }

  #setProgress(progress) {
    if (!(progress > this.#progress)) return;
    this.#progress = progress;
    this.#progressBar?.set(progress);
    this.#events.emit('progress', { progress });
  }

  async #load(data) {
    let loaded;
    let start = 0;
    try {
      if (Array.isArray(data)) {
        this.#inline = true;
        this.#events.emit('progress', { progress: 0 });
        loaded = await readInline(data, this.version);
      } else {
        this.#fileName = data;
        this.#events.emit('loadstart');
        this.#events.emit('progress', { progress: 0 });
        this.#progressBar?.show();
        const bytes = await download(String(data), (progress) => this.#setProgress(progress));
        loaded = await readDataFile(bytes, this.version);
        start = 0.5;
        this.#setProgress(start);
      }
      const scene = {
        viewer: this,
        gl: this.#gl,
        description: loaded.description,
        blocks: new DataBlocks(loaded.dataPart),
        imageText: loaded.imageText,
        emit: (name, payload) => this.#events.emit(name, payload),
      };
      this.#progressBar?.show();
      // A step never touches a lost context: the load goes on once it is restored.
      const steps = loadingSteps(scene).map(({ name, run }) => ({
        name,
        run: async (nextTurn) => {
          if (this.#contextLost) await this.#contextRestored.promise;
          return run(nextTurn);
        },
      }));
      await new StepQueue(steps, { start, onProgress: (value) => this.#setProgress(value) }).run();
      this.#scene = scene;
    } catch (error) {
      this.#fail(error);
      return;
    }
    this.#finishLoading();
  }

  // Any exception while loading, a RangeError from an oversized allocation included, ends on a screen.
  #fail(error) {
    this.#progressBar?.finish();
    if (error instanceof VersionMismatch) {
      showErrorScreen(this.#element, ErrorKind.version, error);
      return;
    }
    console.warn(`Mivo: the scene could not be loaded: ${error?.message ?? error}`);
    showErrorScreen(this.#element, ErrorKind.data, { inline: this.#inline });
  }

  #finishLoading() {
    // A node shown, hidden or faded by the page.
    this.#scene.model.tree.onNodeChange = (node, visibility) => {
      if (visibility) this.#events.emit('visibilitychange', { node });
      this.#scene.accumulating = false;
      this.invalidate();
    };
    this.#events.emit('loadend');
    this.#progressBar?.finish();
    Object.assign(this.#canvas.style, { transition: 'opacity 2s', opacity: '1' });
    if (this.createSnapshotButtons) this.#addSnapshotButtons();
    if (this.interactive) attachInput(this, this.#element, this.#scene, () => (this.#lastCameraChange = performance.now()));
    this.invalidate();
    this.#startFrames();
  }

  #addSnapshotButtons() {
    const shown = (this.snapshots ?? []).filter((snapshot) => (snapshot.flags ?? 0) & 1);
    if (shown.length === 0) return;
    const document = this.#element.ownerDocument;
    const fadeIn = hasFadeInKeyframes(document);
    const list = document.createElement('ul');
    list.className = 'mivo-ul';
    shown.forEach((snapshot, index) => {
      const item = document.createElement('li');
      item.className = 'mivo-li';
      const button = document.createElement('button');
      button.className = 'mivo-button';
      button.textContent = snapshot.name ?? '';
      button.title = snapshot.name ?? '';
      if (fadeIn) button.style.animation = `mivo-fadeIn 2s ease ${0.1 * index + 1}s both`;
      button.addEventListener('click', () => this.applySnapshotFromButton(snapshot));
      item.appendChild(button);
      list.appendChild(item);
    });
    this.#element.insertBefore(list, this.#canvas);
  }

  // SNAPSHOT BUTTON: applies the snapshot.
  applySnapshotFromButton(snapshot) {
    const index = this.snapshots?.indexOf(snapshot) ?? -1;
    if (index >= 0) this.applySnapshot(index);
  }

  // Starts snapshot `index` as its button does; false, firing nothing, for an index outside the list or before
  // loading has ended.
  applySnapshot(index) {
    if (!Number.isInteger(index) || index < 0) return false;
    return this.#scene?.snapshotPlayer?.apply(index) ?? false;
  }

  // The shown node drawn at the element's point (x, y) in CSS pixels, or null.
  pick(x, y) {
    const scene = this.#scene;
    const canvas = this.#canvas;
    if (!scene?.renderer || !(canvas?.clientWidth > 0 && canvas.clientHeight > 0 && canvas.height > 0)) return null;
    const ndcX = (2 * x) / canvas.clientWidth - 1;
    const ndcY = 1 - (2 * y) / canvas.clientHeight;
    return pickNode(scene.model, scene.renderer.drawables, ndcX, ndcY, canvas.width / canvas.height);
  }

  #startFrames() {
    if (this.#loopRunning) return;
    this.#loopRunning = true;
    const window = this.#element.ownerDocument.defaultView;
    const frame = (time) => {
      const delta = this.#lastFrameTime === null ? 0 : (time - this.#lastFrameTime) / 1000;
      this.#lastFrameTime = time;
      const now = performance.now();
      this.#events.emit('update', {
        deltaTime: delta,
        idleTime: (now - this.#lastChange) / 1000,
        userIdleTime: (now - this.#lastUserInput) / 1000,
        cameraIdleTime: (now - this.#lastCameraChange) / 1000,
      });
      const hidden = window.document.visibilityState === 'hidden';
      if (this.#frameRequested && !this.#contextLost && this.#onScreen && !hidden) {
        this.#frameRequested = false;
        this.drawScene(this.#scene, this.#gl);
      }
      window.requestAnimationFrame(frame);
    };
    window.requestAnimationFrame(frame);
  }

  // The canvas's pixels follow the element's size (× the device pixel ratio with supportHighDPI), within what
  // the GPU can draw into.
  #watchSize() {
    const window = this.#element.ownerDocument.defaultView;
    const resize = () => {
      const gl = this.#gl;
      if (!gl || this.#contextLost) return;
      const ratio = this.supportHighDPI ? window.devicePixelRatio || 1 : 1;
      const dims = gl.getParameter(gl.MAX_VIEWPORT_DIMS) ?? [4096, 4096];
      const renderbuffer = gl.getParameter(gl.MAX_RENDERBUFFER_SIZE) ?? 4096;
      const width = Math.max(1, Math.min(Math.round(this.#element.clientWidth * ratio), dims[0], renderbuffer));
      const height = Math.max(1, Math.min(Math.round(this.#element.clientHeight * ratio), dims[1], renderbuffer));
      if (this.#canvas.width === width && this.#canvas.height === height) return;
      this.#canvas.width = width;
      this.#canvas.height = height;
      this.invalidate();
    };
    resize();
    if (typeof window.ResizeObserver === 'function') new window.ResizeObserver(resize).observe(this.#element);
    else window.addEventListener('resize', resize);
  }
}

// An init script that watches the page's WebGL from outside the player: it keeps the context the viewer made
// (window.glSpy.context), counts every call of a WebGL method while window.glSpy.counting is set, and lists the
// text of every compiled shader with the time of its compile (before or after "loadend", which the page records);
// it lists the sizes of decoded pictures uploaded (window.glSpy.pictures), and can hide extensions, lower limits
// (window.glSpy.limits: parameter → value), rewrite shader texts on their way to the driver, and lose the context
// right after the first call of a method (window.glSpy.loseAfter, the loser kept as window.contextLoser).
export const GL_SPY = `(() => {
  const spy = { context: null, counting: false, calls: {}, compiled: [], hidden: [], rewrite: null, pictures: [], limits: {}, loseAfter: null };
  window.glSpy = spy;
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (...args) {
    const context = getContext.apply(this, args);
    if (context && /webgl/.test(args[0]) && this.classList.contains('mivo-canvas')) spy.context = context;
    return context;
  };
  const prototype = WebGLRenderingContext.prototype;
  const sources = new WeakMap();
  for (const name of Object.getOwnPropertyNames(prototype)) {
    const descriptor = Object.getOwnPropertyDescriptor(prototype, name);
    if (typeof descriptor.value !== 'function' || name === 'constructor') continue;
    const original = descriptor.value;
    prototype[name] = function (...args) {
      if (spy.counting) spy.calls[name] = (spy.calls[name] ?? 0) + 1;
      if (name === 'shaderSource') {
        if (spy.rewrite) args[1] = spy.rewrite(args[1]);
        sources.set(args[0], args[1]);
      }
      if (name === 'compileShader') {
        spy.compiled.push({ source: sources.get(args[0]), afterLoad: (window.mivoEvents ?? []).includes('loadend') });
      }
      if (name === 'getExtension' && spy.hidden.includes(args[0])) return null;
      const source = args[args.length - 1];
      if (name === 'texImage2D' && (source instanceof ImageBitmap || source instanceof HTMLImageElement)) {
        spy.pictures.push([source.width, source.height]);
      }
      if (name === 'getParameter' && args[0] in spy.limits) return spy.limits[args[0]];
      const result = original.apply(this, args);
      // Loses the context right after the first call of that name, in the middle of whatever issued it.
      if (name === spy.loseAfter) {
        spy.loseAfter = null;
        window.contextLoser = this.getExtension('WEBGL_lose_context');
        window.contextLoser.loseContext();
      }
      return result;
    };
  }
})();`;

// The spy with extensions it answers null for.
export function glSpyHiding(extensions) {
  return `${GL_SPY}\nwindow.glSpy.hidden = ${JSON.stringify(extensions)};`;
}

// The viewer's events: names compared in lower case, each listener added once, and a throwing listener logged
// without keeping the others from running.
export class Events {
  constructor(source) {
    this.source = source;
    this.listeners = new Map();
  }

  add(name, listener) {
    if (typeof listener !== 'function') return;
    const key = String(name).toLowerCase();
    let set = this.listeners.get(key);
    if (!set) this.listeners.set(key, (set = new Set()));
    set.add(listener);
  }

  remove(name, listener) {
    this.listeners.get(String(name).toLowerCase())?.delete(listener);
  }

  // Calls every listener of `name` with the payload and `mivo`, the viewer.
  emit(name, payload = {}) {
    const set = this.listeners.get(name);
    if (!set || set.size === 0) return;
    const event = { type: name, ...payload, mivo: this.source };
    // A listener removed by another during the call still runs this once: the copy keeps the order stable.
    for (const listener of [...set]) {
      try {
        listener.call(this.source, event);
      } catch (error) {
        console.error(`Mivo: a "${name}" listener failed:`, error);
      }
    }
  }
}

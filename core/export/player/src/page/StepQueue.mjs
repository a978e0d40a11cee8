// Runs the loading steps one per 1 ms timer turn, or back to back through a message to itself while the page is
// hidden (browsers throttle hidden pages' timers to a second or more). No step waits for an animation frame.

// Resolves on the page's next turn, as the steps take them.
export function nextTurn(environment = globalThis) {
  if (environment.document?.visibilityState === 'hidden') {
    return new Promise((resolve) => {
      const channel = new environment.MessageChannel();
      channel.port1.onmessage = () => {
        channel.port1.close();
        resolve();
      };
      channel.port2.postMessage(null);
    });
  }
  return new Promise((resolve) => environment.setTimeout(resolve, 1));
}

export class StepQueue {
  // steps: [{ name, run }] where run may return a promise; run(nextTurn) may also wait for the page's next turn
  // within its step. onProgress(progress) after each step.
  constructor(steps, { start = 0, onProgress = () => {}, environment = globalThis } = {}) {
    this.steps = steps;
    this.start = start;
    this.onProgress = onProgress;
    this.environment = environment;
  }

  nextTurn() {
    return nextTurn(this.environment);
  }

  // Resolves once every step ran; rejects with the first step's exception, running no more.
  async run() {
    const count = this.steps.length;
    for (let done = 0; done < count; ) {
      await this.nextTurn();
      await this.steps[done].run(() => this.nextTurn());
      ++done;
      this.onProgress(this.start + (1 - this.start) * (done / count));
    }
    if (count === 0) this.onProgress(1);
  }
}

// Runs the loading steps one per 1 ms timer turn, or back to back through a message to itself while the page is
// hidden (browsers throttle hidden pages' timers to a second or more). No step waits for an animation frame.
export class StepQueue {
  // steps: [{ name, run }] where run may return a promise; onProgress(progress) after each step.
  constructor(steps, { start = 0, onProgress = () => {}, environment = globalThis } = {}) {
    this.steps = steps;
    this.start = start;
    this.onProgress = onProgress;
    this.environment = environment;
  }

  nextTurn() {
    const environment = this.environment;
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

  // Resolves once every step ran; rejects with the first step's exception, running no more.
  async run() {
    const count = this.steps.length;
    for (let done = 0; done < count; ) {
      await this.nextTurn();
      await this.steps[done].run();
      ++done;
      this.onProgress(this.start + (1 - this.start) * (done / count));
    }
    if (count === 0) this.onProgress(1);
  }
}

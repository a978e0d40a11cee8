// The loading bar: fades in within 0.5 s, follows the progress, fades out and is removed 500 ms after the end.
export class ProgressBar {
  constructor(element) {
    const document = element.ownerDocument;
    this.bar = document.createElement('div');
    this.bar.className = 'mivo-progressBar';
    this.bar.style.opacity = '0';
    this.bar.style.transition = 'opacity 0.5s';
    this.indicator = document.createElement('div');
    this.indicator.className = 'mivo-progressIndicator';
    this.bar.appendChild(this.indicator);
    element.appendChild(this.bar);
  }

  show() {
    this.bar.style.opacity = '1';
  }

  set(progress) {
    this.indicator.style.width = `${Math.min(Math.max(progress, 0), 1) * 100}%`;
  }

  finish() {
    this.set(1);
    this.bar.style.opacity = '0';
    setTimeout(() => this.bar.remove(), 500);
  }
}

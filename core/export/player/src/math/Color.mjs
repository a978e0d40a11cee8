export class Color {
  constructor(r = 0, g = 0, b = 0, a = 1) {
    this.r = r;
    this.g = g;
    this.b = b;
    this.a = a;
  }

  // Three or four numbers; alpha 1 when there are three.
  static fromArray(array) {
    return new Color(array[0], array[1], array[2], array.length > 3 ? array[3] : 1);
  }

  toArray() {
    return [this.r, this.g, this.b, this.a];
  }

  set(r, g, b, a = 1) {
    this.r = r;
    this.g = g;
    this.b = b;
    this.a = a;
    return this;
  }

  clone() {
    return new Color(this.r, this.g, this.b, this.a);
  }

  scale(s) {
    return this.set(this.r * s, this.g * s, this.b * s, this.a);
  }
}

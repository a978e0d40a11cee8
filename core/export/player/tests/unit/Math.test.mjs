import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Box3, Mat3, Mat4, MathUtil, Quaternion, Ray, Vec3 } from '../../src/math/index.mjs';

const EPSILON = 1e-5;

function assertClose(actual, expected, message, tolerance = EPSILON) {
  assert.equal(actual.length, expected.length, message);
  actual.forEach((value, index) =>
    assert.ok(Math.abs(value - expected[index]) <= tolerance, `${message}: [${index}] ${value} vs ${expected[index]}`));
}

// Quaternions q and -q are the same rotation.
function assertSameRotation(actual, expected, message) {
  const sign = actual.dot(expected) < 0 ? -1 : 1;
  assertClose(actual.toArray().map((value) => value * sign), expected.toArray(), message);
}

const IDENTITY = new Mat4().toArray();
const general = () =>
  new Mat4().translate(new Vec3(1, -2, 3)).rotate(0.7, new Vec3(1, 2, -1)).scale(new Vec3(2, 0.5, -3));

test('MathUtil converts angles and clamps', () => {
  assert.ok(Math.abs(MathUtil.degToRad(180) - Math.PI) < 1e-15);
  assert.ok(Math.abs(MathUtil.radToDeg(Math.PI / 2) - 90) < 1e-12);
  assert.deepEqual([-1, 0.5, 2].map((value) => MathUtil.clamp(value, 0, 1)), [0, 0.5, 1]);
});

test('Mat4 identities', () => {
  const cases = [
    ['inverse × matrix', () => general().invert().multiply(general()).toArray(), IDENTITY],
    ['matrix × inverse', () => general().multiply(general().invert()).toArray(), IDENTITY],
    ['transpose twice', () => general().transpose().transpose().toArray(), general().toArray()],
    ['transposed inverse is inverse of transpose',
      () => general().transpose().invert().toArray(), general().invert().transpose().toArray()],
    ['singular inverts to the identity', () => new Mat4().scale(new Vec3(0, 1, 1)).invert().toArray(), IDENTITY],
    ['translate is column 3', () => new Mat4().translate(new Vec3(4, 5, 6)).toArray().slice(12), [4, 5, 6, 1]],
    ['rotate z by 90° turns x into y',
      () => new Vec3(1, 0, 0).transformDirection(new Mat4().rotate(Math.PI / 2, new Vec3(0, 0, 1))).toArray(),
      [0, 1, 0]],
    ['multiply applies the right factor first',
      () => new Vec3(1, 0, 0).applyMat4(new Mat4().translate(new Vec3(0, 0, 5)).scale(new Vec3(2, 2, 2))).toArray(),
      [2, 0, 5]],
    ['lookAt puts the target on -z',
      () => new Vec3(0, 10, 0).applyMat4(Mat4.lookAt(new Vec3(0, 0, 0), new Vec3(0, 10, 0), new Vec3(0, 0, 1)))
        .toArray(), [0, 0, -10]],
    ['perspective maps a point at the near plane to depth -1 and the top edge to y 1',
      () => new Vec3(0, Math.tan(Math.PI / 8) * 2, -2).applyMat4(Mat4.perspective(Math.PI / 4, 2, 2, 100)).toArray(),
      [0, 1, -1]],
    ['perspective maps the far right edge to x 1 and depth 1',
      () => new Vec3(Math.tan(Math.PI / 8) * 100 * 2, 0, -100).applyMat4(Mat4.perspective(Math.PI / 4, 2, 2, 100))
        .toArray(), [1, 0, 1]],
    ['orthographic maps the box to the unit cube',
      () => new Vec3(4, -1, -10).applyMat4(Mat4.orthographic(-4, 4, -1, 3, 0, 10)).toArray(), [1, -1, 1]],
  ];
  for (const [name, compute, expected] of cases) assertClose(compute(), expected, name, 1e-4);
});

test('Mat4 compose and decompose round-trip, mirrored included', () => {
  for (const scale of [new Vec3(1, 2, 3), new Vec3(-2, 1, 0.5)]) {
    const quaternion = Quaternion.fromEuler(0.3, -1.1, 2.0, 'XYZ');
    const matrix = Mat4.compose(new Vec3(7, 8, 9), quaternion, scale);
    const parts = matrix.decompose();
    assertClose(Mat4.compose(parts.position, parts.quaternion, parts.scale).toArray(), matrix.toArray(),
      `scale ${scale.toArray()}`);
    assertClose(parts.position.toArray(), [7, 8, 9], 'position');
  }
});

test('Mat3 inverse and the normal matrix', () => {
  const matrix = Mat3.fromMat4(general());
  assertClose(matrix.clone().invert().multiply(matrix).elements, new Mat3().elements, 'inverse × matrix');
  // Under a non-uniform scale the normal of the plane x + y = 0 stays perpendicular to it.
  const scaled = new Mat4().scale(new Vec3(4, 1, 1));
  const normal = Mat3.normalMatrix(scaled).elements;
  const n = new Vec3(normal[0] + normal[3], normal[1] + normal[4], normal[2] + normal[5]);
  const inPlane = new Vec3(1, -1, 0).transformDirection(scaled);
  assert.ok(Math.abs(n.dot(inPlane)) < EPSILON);
});

test('Quaternion slerp: endpoints, midpoint and the shorter arc', () => {
  const a = Quaternion.fromAxisAngle(new Vec3(0, 0, 1), 0);
  const b = Quaternion.fromAxisAngle(new Vec3(0, 0, 1), Math.PI / 2);
  const cases = [
    ['t 0 gives the start', a, b, 0, a],
    ['t 1 gives the end', a, b, 1, b],
    ['t 0.5 halves the angle', a, b, 0.5, Quaternion.fromAxisAngle(new Vec3(0, 0, 1), Math.PI / 4)],
    // 350° is -10°: the shorter arc passes 0, not 180°.
    ['shorter arc', Quaternion.fromAxisAngle(new Vec3(0, 0, 1), MathUtil.degToRad(10)),
      Quaternion.fromAxisAngle(new Vec3(0, 0, 1), MathUtil.degToRad(350)), 0.5, a],
    ['nearly equal keys', a, Quaternion.fromAxisAngle(new Vec3(0, 0, 1), 1e-9), 0.5, a],
  ];
  for (const [name, from, to, t, expected] of cases) assertSameRotation(from.clone().slerp(to, t), expected, name);
});

test('Quaternion from Euler, to and from matrices', () => {
  const x = MathUtil.degToRad(30), y = MathUtil.degToRad(-45), z = MathUtil.degToRad(60);
  const rotate = (radians, axis) => new Mat4().rotate(radians, axis);
  const X = new Vec3(1, 0, 0), Y = new Vec3(0, 1, 0), Z = new Vec3(0, 0, 1);
  const cases = [
    ['XYZ', rotate(x, X).multiply(rotate(y, Y)).multiply(rotate(z, Z))],
    ['ZYX', rotate(z, Z).multiply(rotate(y, Y)).multiply(rotate(x, X))],
    ['YZX', rotate(y, Y).multiply(rotate(z, Z)).multiply(rotate(x, X))],
  ];
  for (const [order, matrix] of cases) {
    const quaternion = Quaternion.fromEuler(x, y, z, order);
    assertClose(Mat4.fromQuaternion(quaternion).toArray(), matrix.toArray(), order);
    assertSameRotation(Quaternion.fromMatrix(matrix), quaternion, `${order} back from the matrix`);
  }
  // Each branch of the matrix conversion: half turns about x, y and z, and the identity.
  for (const axis of [X, Y, Z]) {
    const half = Quaternion.fromAxisAngle(axis, Math.PI);
    assertSameRotation(Quaternion.fromMatrix(Mat4.fromQuaternion(half)), half, `half turn ${axis.toArray()}`);
  }
  assertClose(general().invert().invert().toArray(), general().toArray(), 'double inverse', 1e-4);
  const q = Quaternion.fromEuler(x, y, z, 'XYZ');
  assertSameRotation(q.clone().multiply(q.clone().invert()), new Quaternion(), 'q × q⁻¹');
});

test('Ray hits and misses triangles and boxes', () => {
  const a = new Vec3(-1, -1, 0), b = new Vec3(1, -1, 0), c = new Vec3(0, 1, 0);
  const down = (x, y) => new Ray(new Vec3(x, y, 5), new Vec3(0, 0, -1));
  const up = new Ray(new Vec3(0, 0, -5), new Vec3(0, 0, 1));
  const triangleCases = [
    ['hit from the front', down(0, 0), true, 5],
    ['miss beside it', down(2, 0), true, null],
    ['behind the origin', new Ray(new Vec3(0, 0, 5), new Vec3(0, 0, 1)), true, null],
    ['back face hit', up, true, 5],
    ['back face culled', up, false, null],
    ['parallel', new Ray(new Vec3(0, 0, 1), new Vec3(1, 0, 0)), true, null],
  ];
  for (const [name, ray, backFaces, expected] of triangleCases)
    assert.equal(ray.intersectTriangle(a, b, c, backFaces), expected, name);

  const box = Box3.fromArray([-1, -1, -1, 1, 1, 1]);
  const boxCases = [
    ['hit', down(0.5, 0.5), 4],
    ['miss', down(2, 0), null],
    ['inside', new Ray(new Vec3(0, 0, 0), new Vec3(1, 0, 0)), 0],
    ['pointing away', new Ray(new Vec3(0, 0, 5), new Vec3(0, 0, 1)), null],
    ['empty box', down(0, 0), null, new Box3()],
  ];
  for (const [name, ray, expected, target = box] of boxCases) assert.equal(ray.intersectBox(target), expected, name);
});

test('Ray from device coordinates runs from the eye through the point', () => {
  const view = Mat4.lookAt(new Vec3(0, -10, 0), new Vec3(0, 0, 0), new Vec3(0, 0, 1));
  const inverse = Mat4.perspective(Math.PI / 3, 1, 0.1, 100).multiply(view).invert();
  const ray = Ray.fromNdc(0, 0, inverse);
  assertClose(ray.direction.toArray(), [0, 1, 0], 'direction');
  assert.ok(Math.abs(ray.intersectBox(Box3.fromArray([-1, -1, -1, 1, 1, 1])) - (9 - 0.1)) < 1e-3);
});

test('Box3 grows by points and boxes and transforms by its corners', () => {
  const box = new Box3();
  assert.ok(box.isEmpty());
  box.expandByPoint(new Vec3(1, 2, 3)).expandByPoint(new Vec3(-1, 0, 5));
  assertClose([...box.min.toArray(), ...box.max.toArray()], [-1, 0, 3, 1, 2, 5], 'expanded');
  assertClose(box.center().toArray(), [0, 1, 4], 'center');
  box.union(new Box3());
  assertClose(box.size().toArray(), [2, 2, 2], 'union with an empty box changes nothing');
  const turned = box.clone().applyMat4(new Mat4().rotate(Math.PI / 2, new Vec3(0, 0, 1)));
  assertClose([...turned.min.toArray(), ...turned.max.toArray()], [-2, -1, 3, 0, 1, 5], 'turned');
});

// The core's world is left-handed (z forward), three.js is right-handed (z toward the viewer):
// mirroring z turns one into the other, and a rotation's x and y parts change sign with it.
import { Quaternion, Vector3 } from 'three';

export function toPosition(p: readonly number[], out = new Vector3()): Vector3 {
  return out.set(p[0], p[1], -p[2]);
}

export function toRotation(q: readonly number[], out = new Quaternion()): Quaternion {
  return out.set(-q[0], -q[1], q[2], q[3]);
}

// Many copies of one geometry in one material drawn in a single call: the frame fills the
// instances afresh each time, and the batch grows when more copies stand than it holds.
import { InstancedBufferAttribute, InstancedMesh, type BufferGeometry, type Color, type Material, type Matrix4, type Object3D } from 'three';

export class InstanceBatch {
  private mesh: InstancedMesh;
  private count = 0;

  /** `colored` gives every instance a colour of its own (multiplying the material's). */
  constructor(private readonly geometry: BufferGeometry, private readonly material: Material, private readonly into: Object3D,
              private readonly colored: boolean, capacity = 16) {
    this.mesh = this.make(capacity);
  }

  private make(capacity: number): InstancedMesh {
    const mesh = new InstancedMesh(this.geometry, this.material, capacity);
    mesh.count = 0;
    // The instances spread over the whole floor; their union is not worth a bounding sphere.
    mesh.frustumCulled = false;
    if (this.colored) mesh.instanceColor = new InstancedBufferAttribute(new Float32Array(capacity * 3), 3);
    this.into.add(mesh);
    return mesh;
  }

  add(matrix: Matrix4, color?: Color): void {
    if (this.count === this.mesh.instanceMatrix.count) this.grow();
    this.mesh.setMatrixAt(this.count, matrix);
    if (color) this.mesh.setColorAt(this.count, color);
    this.count++;
  }

  /** Draws the instances added since the last call. */
  finish(): void {
    this.mesh.count = this.count;
    this.mesh.instanceMatrix.needsUpdate = true;
    if (this.mesh.instanceColor) this.mesh.instanceColor.needsUpdate = true;
    this.count = 0;
  }

  private grow(): void {
    const old = this.mesh;
    this.mesh = this.make(old.instanceMatrix.count * 2);
    this.mesh.instanceMatrix.array.set(old.instanceMatrix.array);
    if (old.instanceColor) this.mesh.instanceColor!.array.set(old.instanceColor.array);
    this.into.remove(old);
    old.dispose();
  }

  dispose(): void {
    this.into.remove(this.mesh);
    this.mesh.dispose();
  }
}

/** Whether `root` stands in a scene and nothing above it is hidden: a node drawn by a batch
 *  shows only then. */
export function shownInScene(root: Object3D): boolean {
  let node: Object3D = root;
  while (node.parent) {
    if (!node.visible) return false;
    node = node.parent;
  }
  return node !== root && node.visible;
}

/** Takes `item` out of `list`, moving the last entry into its place: for lists walked every
 *  frame, where a Set's iterator would allocate and the order does not matter. */
export function dropFrom<T>(list: T[], item: T): void {
  const at = list.indexOf(item);
  if (at < 0) return;
  list[at] = list[list.length - 1];
  list.pop();
}

// Anything the core shows with a mesh this front end has no model for: a tinted box, so new
// scene objects are visible (and placed right) before they get a proper look.
import { BoxGeometry, Color, Mesh, MeshStandardMaterial } from 'three';

export class Placeholders {
  readonly box = new BoxGeometry(1, 1, 1);
  private readonly materials = new Map<string, MeshStandardMaterial>();

  create(material: string | null): Mesh {
    const id = material ?? '';
    let m = this.materials.get(id);
    if (!m) {
      let hash = 0;
      for (let i = 0; i < id.length; i++) hash = (hash * 31 + id.charCodeAt(i)) | 0;
      m = new MeshStandardMaterial({ color: new Color().setHSL(((hash >>> 0) % 360) / 360, 0.45, 0.6), roughness: 0.7 });
      this.materials.set(id, m);
    }
    return new Mesh(this.box, m);
  }

  dispose(): void {
    this.box.dispose();
    for (const m of this.materials.values()) m.dispose();
  }
}

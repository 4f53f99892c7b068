// A juggler is a pair of stylised players built from primitives. Each player plays a kick when
// the core's trigger counter for it rises; the kind of kick is the trigger's name.
import {
  BoxGeometry, CapsuleGeometry, Color, Group, Mesh, MeshStandardMaterial, SphereGeometry, type Object3D,
} from 'three';
import { levelColor } from './skins';

const SKIN = new Color('#f1c27d');
const SHORTS = new Color('#263238');

/** Shared geometry of every player; disposed with the world. */
export class PlayerParts {
  readonly limb = new CapsuleGeometry(0.12, 0.55, 4, 8);
  readonly arm = new CapsuleGeometry(0.09, 0.5, 4, 8);
  readonly torso = new CapsuleGeometry(0.28, 0.5, 4, 12);
  readonly head = new SphereGeometry(0.22, 16, 12);
  readonly shoe = new BoxGeometry(0.16, 0.1, 0.3);
  readonly skin = new MeshStandardMaterial({ color: SKIN, roughness: 0.7 });
  readonly shorts = new MeshStandardMaterial({ color: SHORTS, roughness: 0.8 });
  readonly shoes = new MeshStandardMaterial({ color: '#111111', roughness: 0.5 });
  private readonly outfits = new Map<string, MeshStandardMaterial>();

  /** The shirt of an outfit material ("Outfit_Level1".."Outfit_Level5"). */
  outfit(material: string | null): MeshStandardMaterial {
    const id = material ?? 'Outfit_Level1';
    let m = this.outfits.get(id);
    if (!m) {
      const color = levelColor(id);
      m = new MeshStandardMaterial({ color: color === '#ffffff' ? '#66bb6a' : color, roughness: 0.6 });
      this.outfits.set(id, m);
    }
    return m;
  }

  dispose(): void {
    for (const g of [this.limb, this.arm, this.torso, this.head, this.shoe]) g.dispose();
    for (const m of [this.skin, this.shorts, this.shoes, ...this.outfits.values()]) m.dispose();
  }
}

/** Seconds a kick takes at speed 1: wind-up, strike and recovery. */
const KICK_SECONDS = 0.45;

interface Leg { hip: Group; knee: Group; }

/** One player; faces its local -z (the core's forward). */
export class Player {
  readonly root = new Group();
  private readonly body = new Group();
  private readonly head: Mesh;
  private readonly shirt: Mesh;
  private readonly legs: [Leg, Leg];
  private readonly arms: [Group, Group];
  private kick = '';
  private kickTime = 1;
  private triggers = -1;
  private material: string | null = null;

  constructor(private readonly parts: PlayerParts) {
    this.root.add(this.body);
    this.legs = [this.leg(-0.14), this.leg(0.14)];
    this.shirt = new Mesh(parts.torso, parts.outfit(null));
    this.shirt.position.y = 1.28;
    this.body.add(this.shirt);
    this.head = new Mesh(parts.head, parts.skin);
    this.head.position.y = 1.86;
    this.body.add(this.head);
    this.arms = [this.arm(-0.38), this.arm(0.38)];
  }

  private leg(x: number): Leg {
    const hip = new Group();
    hip.position.set(x, 0.92, 0);
    const thigh = new Mesh(this.parts.limb, this.parts.shorts);
    thigh.position.y = -0.22;
    const knee = new Group();
    knee.position.y = -0.45;
    const shin = new Mesh(this.parts.limb, this.parts.skin);
    shin.position.y = -0.2;
    const shoe = new Mesh(this.parts.shoe, this.parts.shoes);
    shoe.position.set(0, -0.44, -0.06);
    knee.add(shin, shoe);
    hip.add(thigh, knee);
    this.body.add(hip);
    return { hip, knee };
  }

  private arm(x: number): Group {
    const shoulder = new Group();
    shoulder.position.set(x, 1.55, 0);
    const arm = new Mesh(this.parts.arm, this.parts.outfit(null));
    arm.position.y = -0.3;
    shoulder.add(arm);
    shoulder.rotation.z = x < 0 ? -0.15 : 0.15;
    this.body.add(shoulder);
    return shoulder;
  }

  /** Follows the core's animator: a risen trigger counter starts the named kick. */
  update(delta: number, speed: number, triggers: number, lastTrigger: string | null, material: string | null): void {
    if (material !== this.material) {
      this.material = material;
      const shirt = this.parts.outfit(material);
      this.shirt.material = shirt;
      for (const a of this.arms) (a.children[0] as Mesh).material = shirt;
    }
    if (this.triggers >= 0 && triggers > this.triggers) {
      this.kick = lastTrigger ?? 'FootKick';
      this.kickTime = 0;
    }
    this.triggers = triggers;
    this.kickTime = Math.min(1, this.kickTime + (delta * Math.max(0.2, speed)) / KICK_SECONDS);
    this.pose();
  }

  private pose(): void {
    const t = this.kickTime;
    // 0..1..0 over the kick, peaking at the strike.
    const swing = t >= 1 ? 0 : Math.sin(Math.PI * t);
    const [kicking, standing] = this.legs;
    this.body.position.set(0, 0, 0);
    this.body.rotation.set(0, 0, 0);
    this.head.rotation.set(0, 0, 0);
    for (const l of this.legs) { l.hip.rotation.x = 0; l.knee.rotation.x = 0; }
    this.arms[0].rotation.x = this.arms[1].rotation.x = 0;
    switch (this.kick) {
      case 'HeadKick':
        this.body.rotation.x = -0.35 * swing;
        this.head.rotation.x = -0.6 * swing;
        this.body.position.y = 0.12 * swing;
        break;
      case 'KneeKick':
        kicking.hip.rotation.x = 1.5 * swing;
        kicking.knee.rotation.x = -1.6 * swing;
        break;
      case 'FloorKick':
        this.body.position.y = -0.25 * swing;
        standing.knee.rotation.x = -0.8 * swing;
        kicking.hip.rotation.x = 0.9 * swing;
        kicking.knee.rotation.x = -0.2 * swing;
        break;
      case 'BicycleKick':
        this.body.position.y = 0.9 * swing;
        this.body.rotation.x = 2.4 * swing;
        kicking.hip.rotation.x = 1.7 * swing;
        standing.hip.rotation.x = -0.6 * swing;
        break;
      default:  // FootKick
        kicking.hip.rotation.x = 1.2 * swing - 0.4 * Math.max(0, Math.sin(Math.PI * Math.min(1, t * 3)));
        kicking.knee.rotation.x = -0.5 * swing;
        break;
    }
    // The arms balance the kick.
    this.arms[0].rotation.x = 0.6 * swing;
    this.arms[1].rotation.x = -0.6 * swing;
  }

  addTo(parent: Object3D): void { parent.add(this.root); }
  removeFrom(parent: Object3D): void { parent.remove(this.root); }
}

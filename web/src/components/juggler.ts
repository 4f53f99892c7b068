// A juggler is a pair of stylised players built from primitives. Each player plays a kick when
// the core's trigger counter for it rises; the kind of kick is the trigger's name.
// The players' parts are not meshes of their own: each part is a node of its player's skeleton,
// and every frame all players' parts of one shape are drawn as one instanced mesh, so 24
// jugglers cost five draw calls rather than ten per player.
import { BoxGeometry, CapsuleGeometry, Color, Group, MeshStandardMaterial, Object3D, SphereGeometry, type BufferGeometry } from 'three';
import { dropFrom, InstanceBatch, shownInScene } from './instances';
import { levelColor } from './skins';

const SKIN = new Color('#f1c27d');
const SHORTS = new Color('#263238');
const SHOES = new Color('#111111');

/** The shapes a player is made of, each drawn as one instanced mesh. */
const enum Shape { Limb, Arm, Torso, Head, Shoe }

/** A part of a player: where it sits in the skeleton, its shape and its colour. */
interface Part { node: Object3D; shape: Shape; color: Color; }

/** Shared geometry of every player and the instanced meshes that draw them; disposed with the world. */
export class PlayerParts {
  /** Holds the instanced meshes; the world adds it to its scene. */
  readonly root = new Group();
  private readonly geometries: BufferGeometry[] = [
    new CapsuleGeometry(0.12, 0.55, 4, 8),   // limb
    new CapsuleGeometry(0.09, 0.5, 4, 8),    // arm
    new CapsuleGeometry(0.28, 0.5, 4, 12),   // torso
    new SphereGeometry(0.22, 16, 12),        // head
    new BoxGeometry(0.16, 0.1, 0.3),         // shoe
  ];
  // White, so each instance's colour is its own; the roughness is the mean of the parts'.
  private readonly material = new MeshStandardMaterial({ color: '#ffffff', roughness: 0.7 });
  private readonly batches = this.geometries.map((g) => new InstanceBatch(g, this.material, this.root, true));
  private readonly outfits = new Map<string, Color>();
  private readonly players: Player[] = [];

  /** The shirt colour of an outfit material ("Outfit_Level1".."Outfit_Level5"). */
  outfit(material: string | null): Color {
    const id = material ?? 'Outfit_Level1';
    let c = this.outfits.get(id);
    if (!c) {
      const color = levelColor(id);
      c = new Color(color === '#ffffff' ? '#66bb6a' : color);
      this.outfits.set(id, c);
    }
    return c;
  }

  join(player: Player): void { this.players.push(player); }
  leave(player: Player): void { dropFrom(this.players, player); }

  /** Sets the instances from every shown player's skeleton; call after the scene's world
   *  matrices are up to date and before drawing. */
  draw(): void {
    // Indexed loops: this runs for every part of every player each frame, and allocates nothing.
    for (let i = 0; i < this.players.length; i++) {
      const player = this.players[i];
      if (!player.shown()) continue;
      const parts = player.parts;
      for (let j = 0; j < parts.length; j++) this.batches[parts[j].shape].add(parts[j].node.matrixWorld, parts[j].color);
    }
    for (let i = 0; i < this.batches.length; i++) this.batches[i].finish();
  }

  dispose(): void {
    for (const g of this.geometries) g.dispose();
    for (const b of this.batches) b.dispose();
    this.material.dispose();
  }
}

/** Seconds a kick takes at speed 1: wind-up, strike and recovery. */
const KICK_SECONDS = 0.45;

interface Leg { hip: Group; knee: Group; }

/** One player; faces its local -z (the core's forward). */
export class Player {
  readonly root = new Group();
  private readonly body = new Group();
  /** Every part of the body, for the instanced meshes. */
  readonly parts: Part[] = [];
  private readonly head: Object3D;
  private readonly shirt: Part;
  private readonly sleeves: Part[] = [];
  private readonly legs: [Leg, Leg];
  private readonly arms: [Group, Group];
  private kick = '';
  private kickTime = 1;
  /** Whether the skeleton stands at rest: between kicks nothing in it moves, so it is posed once. */
  private atRest = false;
  private triggers = -1;
  private material: string | null = null;

  constructor(private readonly shared: PlayerParts) {
    this.root.add(this.body);
    this.legs = [this.leg(-0.14), this.leg(0.14)];
    this.shirt = this.part(this.body, Shape.Torso, shared.outfit(null));
    this.shirt.node.position.y = 1.28;
    this.head = this.part(this.body, Shape.Head, SKIN).node;
    this.head.position.y = 1.86;
    this.arms = [this.arm(-0.38), this.arm(0.38)];
    shared.join(this);
  }

  private part(parent: Object3D, shape: Shape, color: Color): Part {
    const part = { node: new Object3D(), shape, color };
    parent.add(part.node);
    this.parts.push(part);
    return part;
  }

  private leg(x: number): Leg {
    const hip = new Group();
    hip.position.set(x, 0.92, 0);
    this.body.add(hip);
    const knee = new Group();
    knee.position.y = -0.45;
    hip.add(knee);
    this.part(hip, Shape.Limb, SHORTS).node.position.y = -0.22;
    this.part(knee, Shape.Limb, SKIN).node.position.y = -0.2;
    this.part(knee, Shape.Shoe, SHOES).node.position.set(0, -0.44, -0.06);
    return { hip, knee };
  }

  private arm(x: number): Group {
    const shoulder = new Group();
    shoulder.position.set(x, 1.55, 0);
    const sleeve = this.part(shoulder, Shape.Arm, this.shared.outfit(null));
    sleeve.node.position.y = -0.3;
    this.sleeves.push(sleeve);
    shoulder.rotation.z = x < 0 ? -0.15 : 0.15;
    this.body.add(shoulder);
    return shoulder;
  }

  /** Follows the core's animator: a risen trigger counter starts the named kick. */
  update(delta: number, speed: number, triggers: number, lastTrigger: string | null, material: string | null): void {
    if (material !== this.material) {
      this.material = material;
      const shirt = this.shared.outfit(material);
      this.shirt.color = shirt;
      for (const sleeve of this.sleeves) sleeve.color = shirt;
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
    if (t >= 1 && this.atRest) return;
    this.atRest = t >= 1;
    // 0..1..0 over the kick, peaking at the strike.
    const swing = t >= 1 ? 0 : Math.sin(Math.PI * t);
    const kicking = this.legs[0];
    const standing = this.legs[1];
    this.body.position.set(0, 0, 0);
    this.body.rotation.set(0, 0, 0);
    this.head.rotation.set(0, 0, 0);
    kicking.hip.rotation.x = kicking.knee.rotation.x = standing.hip.rotation.x = standing.knee.rotation.x = 0;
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

  /** Whether the player stands in a scene and nothing above it is hidden. */
  shown(): boolean { return shownInScene(this.root); }

  addTo(parent: Object3D): void { parent.add(this.root); }
  removeFrom(parent: Object3D): void { parent.remove(this.root); }
  dispose(): void { this.shared.leave(this); }
}

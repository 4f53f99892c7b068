// The ball's flight between the two players of a juggler, from the juggler's animation state.
// One cycle is a round trip: player 1 strikes at 0.25, player 2 at 0.75, and the ball is back at
// player 1's foot at the next 0.25.
import { Vector3 } from 'three';

interface Style { contact: number; height: number; }

/** Height of the strike and of the arc's top above it, per kick style. */
const STYLES: Record<string, Style> = {
  JuggleKick: { contact: 0.35, height: 3.0 },
  JuggleHead: { contact: 1.95, height: 4.5 },
  JuggleKnee: { contact: 0.85, height: 2.4 },
  JuggleFloor: { contact: 0.22, height: 0.9 },
  JuggleBicycle: { contact: 1.6, height: 5.0 },
};
/** The strike point sits this far in front of the player, toward the partner. */
const REACH = 0.7;

export interface Flight { position: Vector3; turns: number; }

const from = new Vector3();
const to = new Vector3();
const dir = new Vector3();

export function ballFlight(state: string | null, time: number, man1: Vector3, man2: Vector3, out: Vector3): Flight {
  const style = STYLES[state ?? ''] ?? STYLES.JuggleKick;
  const t = ((time % 1) + 1) % 1;
  const outbound = t >= 0.25 && t < 0.75;
  const u = outbound ? (t - 0.25) / 0.5 : ((t + 0.25) % 1) / 0.5;
  const a = outbound ? man1 : man2;
  const b = outbound ? man2 : man1;
  dir.subVectors(b, a).setY(0).normalize();
  from.copy(a).addScaledVector(dir, REACH);
  to.copy(b).addScaledVector(dir, -REACH);
  out.lerpVectors(from, to, u);
  out.y = Math.min(a.y, b.y) + style.contact + style.height * 4 * u * (1 - u);
  return { position: out, turns: (outbound ? u : -u) * 1.5 };
}

// The ball's flight between the two players of a juggler, from what the core says of it: the
// cycle times at which each player strikes, the kick style and the juggler's phase in its cycle.
// The ball leaves the first player at the first strike and is back at its foot at the next cycle's.
import { Vector3 } from 'three';
import { FlightStyle, type BallFlight } from '../core/View';

interface Look { contact: number; height: number; }

/** Height of the strike and of the arc's top above it, per kick style. */
const LOOKS: Record<FlightStyle, Look> = {
  [FlightStyle.Kick]: { contact: 0.35, height: 3.0 },
  [FlightStyle.Head]: { contact: 1.95, height: 4.5 },
  [FlightStyle.Knee]: { contact: 0.85, height: 2.4 },
  [FlightStyle.Floor]: { contact: 0.22, height: 0.9 },
  [FlightStyle.Bicycle]: { contact: 1.6, height: 5.0 },
};
/** The strike point sits this far in front of the player, toward the partner. */
const REACH = 0.7;

const from = new Vector3();
const to = new Vector3();
const dir = new Vector3();

/** Where the ball is along `flight`, with the players' feet at `first` and `second`, into `out`;
 *  returns the turns it has rolled. */
export function ballFlight(flight: BallFlight, first: Vector3, second: Vector3, out: Vector3): number {
  const look = flight.style === -1 ? LOOKS[FlightStyle.Kick] : LOOKS[flight.style] ?? LOOKS[FlightStyle.Kick];
  const s1 = flight.strikes[0];
  const s2 = flight.strikes[1];
  const t = ((flight.phase % 1) + 1) % 1;
  const outbound = t >= s1 && t < s2;
  const u = outbound ? (t - s1) / (s2 - s1) : ((((t - s2) % 1) + 1) % 1) / (1 - (s2 - s1));
  const a = outbound ? first : second;
  const b = outbound ? second : first;
  dir.subVectors(b, a).setY(0).normalize();
  from.copy(a).addScaledVector(dir, REACH);
  to.copy(b).addScaledVector(dir, -REACH);
  out.lerpVectors(from, to, u);
  out.y = Math.min(a.y, b.y) + look.contact + look.height * 4 * u * (1 - u);
  return (outbound ? u : -u) * 1.5;
}

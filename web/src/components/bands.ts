// The floors' band colours, which the HUD's skyscraper picture shows too (without three.js).

/** Floors come in bands of this many, each band its own colour: a new band is seen at once. */
const FLOORS_PER_BAND = 5;
const BAND_COLOURS = ['#1e88e5', '#43a047', '#fb8c00', '#8e24aa'];

/** The colour of floor `number`'s band (floors count from 1). */
export function bandColour(number: number): string {
  return BAND_COLOURS[Math.floor((Math.max(1, number) - 1) / FLOORS_PER_BAND) % BAND_COLOURS.length];
}

// Size and place of the character picture at the lower left, by the window's aspect ratio.

export interface CharacterLayout {
  // Shares of the window: picture height and bottom offset of its height, maximum width of its width.
  height: number;
  maxWidth: number;
  bottom: number;
}

const rows: ReadonlyArray<{ from: number } & CharacterLayout> = [
  { from: 2.1, height: 0.92, maxWidth: 0.64, bottom: -0.44 },
  { from: 1.75, height: 0.86, maxWidth: 0.58, bottom: -0.4 },
  { from: 1.6, height: 0.74, maxWidth: 0.5, bottom: -0.34 },
  { from: 1.45, height: 0.64, maxWidth: 0.44, bottom: -0.28 },
  { from: -Infinity, height: 0.56, maxWidth: 0.4, bottom: -0.22 },
];

export function characterLayout(width: number, height: number): CharacterLayout {
  const ratio = width / Math.max(height, 1);
  const { from: _from, ...layout } = rows.find((row) => ratio >= row.from)!;
  return layout;
}

// The dates of the seasonal layers, in the computer's local time.

export function isChristmasSeason(date: Date): boolean {
  return date.getMonth() === 11 && date.getDate() <= 30;
}

export function isChristmasEve(date: Date): boolean {
  return isChristmasSeason(date) && date.getDate() === 24;
}

export function isNewYearSeason(date: Date): boolean {
  const month = date.getMonth();
  const day = date.getDate();
  return (month === 11 && day === 31) || (month === 0 && day === 1);
}

export function isAnySeason(date: Date): boolean {
  return isChristmasSeason(date) || isNewYearSeason(date);
}

// The written texts are shown only on windows wider than 1100 and higher than 650 pixels.
export function roomForWriting(width: number, height: number): boolean {
  return width > 1100 && height > 650;
}

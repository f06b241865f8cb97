// The special-event code field: up to eight digits, shown padded with "-".
export const EVENT_CODE_LENGTH = 8;

// The digits after a key press: a digit is appended while there is room, Backspace drops the
// last one, every other key changes nothing.
export function eventCodeAfterKey(digits: string, key: string): string {
  if (key === "Backspace") return digits.slice(0, -1);
  if (/^[0-9]$/.test(key) && digits.length < EVENT_CODE_LENGTH) return digits + key;
  return digits;
}

// The digits kept from typed or pasted text.
export function eventCodeOfText(text: string): string {
  return text.replace(/[^0-9]/g, "").slice(0, EVENT_CODE_LENGTH);
}

export function eventCodeShown(digits: string): string {
  return digits.padEnd(EVENT_CODE_LENGTH, "-");
}

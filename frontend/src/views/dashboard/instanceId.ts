// The instance id a typed name gives: trimmed, lower-cased, and every code point other than
// a-z, 0-9, "-", "_" and "." replaced by one "-".
export function instanceIdOf(name: string): string {
  let id = "";
  for (const char of name.trim().toLowerCase()) id += /^[a-z0-9_.-]$/.test(char) ? char : "-";
  return id;
}

// The back end refuses an id of dots only ("." and ".." name no folder of their own).
export function isUsableInstanceId(id: string): boolean {
  return id !== "" && !/^\.+$/.test(id);
}

// The December season and the privileged roles of a linked maker account.

export function inSeason(date: Date): boolean {
  const month = date.getMonth();
  const day = date.getDate();
  return month === 11 || (month === 0 && day === 1);
}

export function isPrivilegedRole(role: string | null | undefined): boolean {
  const r = (role ?? "").toLowerCase();
  return r !== "" && r !== "user" && r !== "usuario";
}

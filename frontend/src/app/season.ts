// The December season and the privileged roles of a linked maker account.
import { isAnySeason } from "../seasonal/rules";

export function inSeason(date: Date): boolean {
  return isAnySeason(date);
}

export function isPrivilegedRole(role: string | null | undefined): boolean {
  const r = (role ?? "").toLowerCase();
  return r !== "" && r !== "user" && r !== "usuario";
}

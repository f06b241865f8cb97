// Whether the linked maker account is privileged: it has a token and a user whose role, lower-cased,
// is neither empty nor "user" nor "usuario".
import { isPrivilegedRole } from "../app/season";

export interface AccountLinkRecord {
  token?: string | null;
  user?: { role?: string | null } | null;
}

export function isPrivilegedLink(link: AccountLinkRecord | null | undefined): boolean {
  return Boolean(link?.token) && isPrivilegedRole(link?.user?.role);
}

// The account-link store is not part of the interface yet; until it is, no account is linked.
// Once it is, this reads its record: isPrivilegedLink(useAccountLinkStore((s) => s)).
export function usePrivilegedAccount(): boolean {
  return isPrivilegedLink(null);
}

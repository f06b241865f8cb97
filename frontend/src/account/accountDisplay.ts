// How a linked account is shown: its display name and where its avatar is loaded from.
import { isPrivilegedRole } from "../app/season";
import type { LinkedUser } from "./accountLinkStore";

const emailName = (email: string | null | undefined) => (email ? email.split("@")[0] : "");

// A username of 15 or more digits is an id, not a name: the e-mail's name is shown instead.
export function displayName(user: LinkedUser, fallback: string): string {
  const username = typeof user.username === "string" ? user.username.trim() : "";
  if (/^\d{15,}$/.test(username)) return emailName(user.email) || username;
  if (username) return username;
  return emailName(user.email) || fallback;
}

export function avatarUrl(avatar: string | null | undefined, website: string): string | null {
  if (!avatar) return null;
  if (avatar.startsWith("//")) return `https:${avatar}`;
  if (avatar.startsWith("/")) return `${website.replace(/\/+$/, "")}${avatar}`;
  return avatar.replace(/^http:\/\//, "https://");
}

export function initials(name: string): string {
  return name.slice(0, 2).toUpperCase();
}

// A linked account with a role other than the plain ones ("user", "usuario").
export function isPrivileged(user: LinkedUser | null): boolean {
  return isPrivilegedRole(user?.role);
}

import { describe, expect, it } from "vitest";
import { avatarUrl, displayName, initials } from "./accountDisplay";

describe("displayName", () => {
  it.each([
    { user: { username: "  Steve  ", email: "s@x.org" }, shown: "Steve" },
    { user: { username: "12345678901234567", email: "alex@x.org" }, shown: "alex" },
    { user: { username: "12345678901234" }, shown: "12345678901234" }, // 14 digits is a name
    { user: { username: "123456789012345" }, shown: "123456789012345" }, // no e-mail to fall back to
    { user: { username: "", email: "alex@x.org" }, shown: "alex" },
    { user: {}, shown: "Account" },
  ])("$user shows $shown", ({ user, shown }) => {
    expect(displayName(user, "Account")).toBe(shown);
  });
});

describe("avatarUrl", () => {
  it.each([
    { avatar: "//cdn.example/a.png", url: "https://cdn.example/a.png" },
    { avatar: "/avatars/a.png", url: "https://site.example/avatars/a.png" },
    { avatar: "http://cdn.example/a.png", url: "https://cdn.example/a.png" },
    { avatar: "https://cdn.example/a.png", url: "https://cdn.example/a.png" },
    { avatar: null, url: null },
    { avatar: "", url: null },
  ])("$avatar loads from $url", ({ avatar, url }) => {
    expect(avatarUrl(avatar, "https://site.example/")).toBe(url);
  });

  it("initials are the first two characters in upper case", () => {
    expect(initials("steve")).toBe("ST");
  });
});

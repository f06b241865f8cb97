// The interface's own artwork, rasterised at build time.
import logo from "../../generated/art/logo.png?inline";
import windowBackground from "../../generated/art/window-background.png";
import windowBackground1296 from "../../generated/art/window-background-1296.png";
import character from "../../generated/art/character.png";
import character1152 from "../../generated/art/character-1152.png";
import character768 from "../../generated/art/character-768.png";
import iconScreenshots from "../../generated/art/icon-screenshots.webp";
import iconSkins from "../../generated/art/icon-skins.webp";
import iconContent from "../../generated/art/icon-content.webp";
import iconSettings from "../../generated/art/icon-settings.webp";
import iconAccount from "../../generated/art/icon-account.webp";
import linkWebsite from "../../generated/art/link-website.webp";
import linkChat from "../../generated/art/link-chat.webp";
import linkHosting from "../../generated/art/link-hosting.webp";
import linkStatus from "../../generated/art/link-status.webp";

export const art = {
  logo,
  windowBackground,
  windowBackground1296,
  character,
  character1152,
  character768,
  iconScreenshots,
  iconSkins,
  iconContent,
  iconSettings,
  iconAccount,
  linkWebsite,
  linkChat,
  linkHosting,
  linkStatus,
};

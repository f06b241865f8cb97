// The outside addresses of the play area, settings of the build (vite.config.ts).
declare const __KELO_LINKS__: {
  website: string;
  chat: string;
  status: string;
  hostingName: string;
  hostingSite: string;
  hostingPanel: string;
};

const links = __KELO_LINKS__;

export const hostingName = links.hostingName;
export const freeServerUrl = `${links.hostingPanel}/free-servers`;

export type CommunityLinkArt = "linkWebsite" | "linkChat" | "linkHosting" | "linkStatus";

export const COMMUNITY_LINKS: readonly { label: string; url: string; art: CommunityLinkArt }[] = [
  { label: "Halvex", url: links.website, art: "linkWebsite" },
  { label: "Discord", url: links.chat, art: "linkChat" },
  { label: links.hostingName, url: links.hostingSite, art: "linkHosting" },
  { label: "Estado", url: links.status, art: "linkStatus" },
];

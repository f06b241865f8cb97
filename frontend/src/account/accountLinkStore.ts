// The launcher's link to an account at the maker's service: a device code that the player
// confirms on the website gives a bearer token, kept in the credential store through the
// shell (never in local storage, a log or a file).
import { errorText, invoke, logCommandError } from "../bridge";
import type { LauncherState } from "../bridge/records";
import { createStore } from "../stores/createStore";
import { AccountApiError, accountApiFetch } from "./accountApi";
import { settingsForPush } from "./settingsSync";

export interface LinkedUser {
  username?: string | null;
  email?: string | null;
  avatar?: string | null;
  role?: string | null;
  [key: string]: unknown;
}

export interface LinkFlow {
  flowId: string;
  userCode: string;
  verificationUrl: string;
  expiresIn: number;
}

export interface AccountLinkStore {
  user: LinkedUser | null;
  token: string | null;
  settings: Record<string, unknown> | null;
  flow: LinkFlow | null;
  loading: boolean;
  linking: boolean;
  error: string;
  init(): Promise<void>;
  startLink(): Promise<LinkFlow | null>;
  pollLink(): Promise<boolean>;
  logout(): Promise<void>;
  pushSettings(state: LauncherState): Promise<void>;
}

const message = (error: unknown) => (error instanceof Error ? error.message : errorText(error));
const asObject = (value: unknown): Record<string, unknown> | null =>
  value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : null;

async function readSettings(token: string): Promise<Record<string, unknown>> {
  const answer = await accountApiFetch("/launcher/account/settings", { token });
  return asObject(answer.settings) ?? {};
}

export function createAccountLinkStore() {
  // When the running flow's code stops being valid (ms since 1970); 0: no limit known.
  let flowExpiresAt = 0;
  return createStore<AccountLinkStore>((set, get) => ({
    user: null,
    token: null,
    settings: null,
    flow: null,
    loading: false,
    linking: false,
    error: "",

    async init() {
      let token: string | null;
      try {
        token = await invoke("plugin:account-link|get_token");
      } catch (error) {
        logCommandError("plugin:account-link|get_token", error);
        return;
      }
      if (!token) return;
      set({ token, loading: true });
      try {
        const user = await accountApiFetch("/launcher/account/me", { token });
        const settings = await readSettings(token);
        set({ user: user as LinkedUser, settings, loading: false });
      } catch (error) {
        if (error instanceof AccountApiError && error.status === 401) {
          await invoke("plugin:account-link|delete_token").catch(() => {});
          set({ token: null, user: null, settings: null, loading: false, error: message(error) });
        } else {
          set({ loading: false, error: message(error) });
        }
      }
    },

    async startLink() {
      set({ linking: true, error: "", flow: null });
      try {
        const answer = await accountApiFetch("/launcher/account/device/start", { method: "POST", body: "{}" });
        const flow: LinkFlow = {
          flowId: String(answer.flow_id ?? ""),
          userCode: String(answer.user_code ?? ""),
          verificationUrl: String(answer.verification_url ?? ""),
          expiresIn: Number(answer.expires_in ?? 0),
        };
        flowExpiresAt = flow.expiresIn > 0 ? Date.now() + flow.expiresIn * 1000 : 0;
        set({ flow, linking: false });
        return flow;
      } catch (error) {
        set({ linking: false, error: message(error) });
        return null;
      }
    },

    async pollLink() {
      const flow = get().flow;
      if (!flow) return false;
      if (flowExpiresAt && Date.now() >= flowExpiresAt) {
        set({ flow: null });
        return false;
      }
      try {
        const answer = await accountApiFetch("/launcher/account/device/poll", {
          method: "POST",
          body: JSON.stringify({ flow_id: flow.flowId }),
        });
        // An expired code is dropped, so that a new one can be asked for.
        if (answer.status === "expired") {
          set({ flow: null });
          return false;
        }
        const user = asObject(answer.user);
        if (answer.status !== "complete" || typeof answer.token !== "string" || !answer.token || !user) return false;
        // Without the credential store the link lasts for this run only.
        let stored = "";
        await invoke("plugin:account-link|set_token", { token: answer.token }).catch((error) => {
          stored = message(error);
        });
        set({
          token: answer.token,
          user: user as LinkedUser,
          settings: asObject(answer.settings) ?? {},
          flow: null,
          error: stored,
        });
        return true;
      } catch (error) {
        if (error instanceof AccountApiError && (error.status === 404 || error.status === 410)) {
          set({ flow: null, error: message(error) });
          return false;
        }
        set({ error: message(error) });
        return false;
      }
    },

    async logout() {
      const token = get().token;
      if (token)
        await accountApiFetch("/launcher/account/logout", { method: "POST", body: "{}", token }).catch(() => {});
      await invoke("plugin:account-link|delete_token").catch(() => {});
      set({ token: null, user: null, settings: null, flow: null, error: "" });
    },

    async pushSettings(state) {
      const token = get().token;
      if (!token) return;
      try {
        await accountApiFetch("/launcher/account/settings", {
          method: "PUT",
          body: JSON.stringify({ settings: settingsForPush(state) }),
          token,
        });
      } catch (error) {
        set({ error: message(error) });
      }
    },
  }));
}

export const useAccountLinkStore = createAccountLinkStore();

import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { connectTransport } from "../bridge";
import { FakeTransport } from "../bridge/fakeTransport";
import { useApiStatusStore } from "../stores/apiStatusStore";
import { AccountDialog, POLL_INTERVAL_MS, resetAutoStart } from "./AccountDialog";
import { useAccountLinkStore } from "./accountLinkStore";

const initialLink = useAccountLinkStore.getState();
const flow = { flowId: "f", userCode: "WXYZ", verificationUrl: "https://site/link", expiresIn: 0 };
// The dialog is drawn at the page's root, so its content is looked up in the body.
let container: HTMLDivElement;
let fake: FakeTransport;

function open() {
  act(() => render(<AccountDialog onClose={() => {}} />, container));
}
function close() {
  act(() => render(null, container));
}

describe("AccountDialog", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    resetAutoStart();
    fake = new FakeTransport().answer("plugin:opener|open_url", null);
    connectTransport(fake);
    useApiStatusStore.setState({ available: true });
    container = document.createElement("div");
    document.body.append(container);
  });
  afterEach(() => {
    close();
    container.remove();
    useAccountLinkStore.setState({ ...initialLink });
    vi.useRealTimers();
  });

  it("starts a link by itself only the first time it opens in a run", () => {
    const startLink = vi.fn(async () => null);
    useAccountLinkStore.setState({ ...initialLink, startLink });
    open();
    expect(startLink).toHaveBeenCalledTimes(1);
    close();
    open();
    expect(startLink).toHaveBeenCalledTimes(1);
    expect(document.body.querySelector("[data-generate-code]")).not.toBeNull();
  });

  it("polls every 3000 ms while open with a flow, and stops when closed", async () => {
    const pollLink = vi.fn(async () => false);
    useAccountLinkStore.setState({ ...initialLink, flow, pollLink, startLink: vi.fn(async () => null) });
    open();
    expect(document.body.querySelector("[data-user-code]")?.textContent).toBe("WXYZ");
    await act(async () => {
      await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 2);
    });
    expect(pollLink).toHaveBeenCalledTimes(2);
    close();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 2);
    });
    expect(pollLink).toHaveBeenCalledTimes(2);
  });

  it("shows the linked account with its display name and opens the profile page", () => {
    useAccountLinkStore.setState({
      ...initialLink,
      token: "t",
      user: { username: "Steve", email: "s@x.org", avatar: "//cdn/a.png" },
    });
    open();
    expect(document.body.querySelector("[data-display-name]")?.textContent).toBe("Steve");
    expect(document.body.querySelector("img[data-avatar]")?.getAttribute("src")).toBe("https://cdn/a.png");
    expect(document.body.querySelector("img[data-avatar]")?.getAttribute("referrerpolicy")).toBe("no-referrer");
    const profile = [...document.body.querySelectorAll("button")].find((b) => b.textContent === "Profile");
    act(() => profile?.click());
    expect(fake.calls.at(-1)?.args.url).toMatch(/\/profile$/);
  });

  it("shows the initials when the avatar fails before the dialog's first effects ran", async () => {
    useAccountLinkStore.setState({ ...initialLink, token: "t", user: { username: "Steve", avatar: "//cdn/a.png" } });
    render(<AccountDialog onClose={() => {}} />, container);
    document.body.querySelector("img[data-avatar]")?.dispatchEvent(new Event("error"));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(200);
    });
    expect(document.body.querySelector("img[data-avatar]")).toBeNull();
    expect(document.body.querySelector("[data-avatar-fallback]")?.textContent).toBe("ST");
  });

  it("shows a user icon for an account without name or e-mail, and only the offline note while offline", () => {
    useAccountLinkStore.setState({ ...initialLink, token: "t", user: {} });
    open();
    expect(document.body.querySelector("[data-user-icon]")).not.toBeNull();
    act(() => useApiStatusStore.setState({ available: false }));
    expect(document.body.textContent).toContain("Account features are unavailable while the API is offline.");
    expect(document.body.querySelector("[data-linked]")).toBeNull();
  });
});

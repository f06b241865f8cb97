import { beforeEach, describe, expect, it } from "vitest";
import { connectTransport } from "../bridge";
import { FakeTransport } from "../bridge/fakeTransport";
import { useAuthStore } from "./authStore";

const initial = useAuthStore.getState();
const user = { id: "u1", username: "steve", avatar: null, provider: "discord" };

describe("useAuthStore", () => {
  let fake: FakeTransport;
  beforeEach(() => {
    useAuthStore.setState(initial);
    fake = new FakeTransport();
    connectTransport(fake);
  });

  it.each([
    { name: "a signed-in user", answer: () => user, expected: { user, error: "" } },
    { name: "no user", answer: () => null, expected: { user: null, error: "" } },
    {
      name: "a failure",
      answer: () => {
        throw "kelo-api respondio 500: down";
      },
      expected: { user: null, error: "kelo-api respondio 500: down" },
    },
  ])("init with $name", async ({ answer, expected }) => {
    fake.on("kelo_get_user", answer);
    await useAuthStore.getState().init();
    expect(fake.calls).toEqual([{ command: "kelo_get_user", args: {} }]);
    expect(useAuthStore.getState()).toMatchObject({ ...expected, loading: false, initialized: true });
  });

  it("follows the auth events", async () => {
    fake.answer("kelo_get_user", null);
    await useAuthStore.getState().init();
    fake.emit("kelo-auth-changed", user);
    expect(useAuthStore.getState()).toMatchObject({ user, error: "" });
    fake.emit("kelo-auth-error", "Token rechazado");
    expect(useAuthStore.getState()).toMatchObject({ user, error: "Token rechazado", loading: false });
    fake.emit("kelo-auth-changed", null);
    expect(useAuthStore.getState()).toMatchObject({ user: null, error: "" });
  });

  it("a second init subscribes nothing more and invokes nothing", async () => {
    fake.answer("kelo_get_user", user);
    await Promise.all([useAuthStore.getState().init(), useAuthStore.getState().init()]);
    await useAuthStore.getState().init();
    expect(fake.calls).toHaveLength(1);
    expect(fake.listenerCount("kelo-auth-changed")).toBe(1);
    expect(fake.listenerCount("kelo-auth-error")).toBe(1);
  });
});

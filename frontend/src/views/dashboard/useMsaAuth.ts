// The Microsoft device-code sign-in: the code to show, one long poll, the new profile selected.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { errorText } from "../../bridge";
import type { DeviceCodeResponse, Profile } from "../../bridge/records";
import { useLauncherStore } from "../../stores/launcherStore";
import { usePlayStore } from "./playStore";

export interface MsaAuth {
  deviceCode: DeviceCodeResponse | null;
  polling: boolean;
  error: string;
  startAuth: () => Promise<void>;
  reset: () => void;
}

export function useMsaAuth(onSuccess?: (profile: Profile) => void): MsaAuth {
  const [deviceCode, setDeviceCode] = useState<DeviceCodeResponse | null>(null);
  const [polling, setPolling] = useState(false);
  const [error, setError] = useState("");
  const mounted = useRef(true);
  const success = useRef(onSuccess);
  success.current = onSuccess;

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // A poll that completes after the dialog went still reloads and selects the profile.
  const startAuth = useCallback(async () => {
    const store = usePlayStore.getState();
    setError("");
    setDeviceCode(null);
    try {
      const code = await store.startMsaAuth();
      if (mounted.current) {
        setDeviceCode(code);
        setPolling(true);
      }
      const profile = await store.pollMsaAuth(code.flow_id, code.interval);
      // Signing in: the code has done its work.
      if (mounted.current) setDeviceCode(null);
      await useLauncherStore.getState().fetchProfiles();
      if (profile?.id) {
        await useLauncherStore.getState().selectProfile(profile.id);
        if (mounted.current) success.current?.(profile);
      }
    } catch (failure) {
      if (mounted.current) setError(errorText(failure));
    } finally {
      if (mounted.current) setPolling(false);
    }
  }, []);

  const reset = useCallback(() => {
    setDeviceCode(null);
    setPolling(false);
    setError("");
  }, []);

  return { deviceCode, polling, error, startAuth, reset };
}

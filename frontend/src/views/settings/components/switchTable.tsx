// Tabs made only of switch cards: each card a list of (setting key, title, description).
import type { LauncherState } from "../../../bridge/records";
import { SettingsGroup, SwitchRow } from "./controls";
import { useSettingsWriter, type WriteSettings } from "./useSettingsWriter";

type BooleanKey = { [K in keyof LauncherState]: LauncherState[K] extends boolean ? K : never }[keyof LauncherState];

export type SwitchCardRow = [key: BooleanKey, title: string, description: string];

interface SwitchCardsProps {
  cards: readonly (readonly SwitchCardRow[])[];
  // Runs instead of the plain write for the given keys.
  custom?: Partial<Record<BooleanKey, (value: boolean, write: WriteSettings) => void>>;
}

export function SwitchCards({ cards, custom }: SwitchCardsProps) {
  const [state, write] = useSettingsWriter();
  return (
    <div class="flex flex-col gap-4">
      {cards.map((card) => (
        <SettingsGroup key={card[0]?.[0]}>
          {card.map(([key, title, description]) => (
            <SwitchRow
              key={key}
              setting={key}
              title={title}
              description={description}
              checked={state[key]}
              onChange={(value) => {
                const run = custom?.[key];
                if (run) run(value, write);
                else void write({ [key]: value });
              }}
            />
          ))}
        </SettingsGroup>
      ))}
    </div>
  );
}

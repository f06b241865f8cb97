import type { ButtonHTMLAttributes, ComponentChildren } from "preact";
import { Spinner } from "./Spinner";

export type ButtonVariant = "primary" | "secondary" | "ghost" | "destructive";
export type ButtonSize = "sm" | "md" | "icon";

// Text on the accent colour stays white in the light theme too (its rule darkens .text-white).
const variants: Record<ButtonVariant, string> = {
  primary: "bg-primary text-[#fff] hover:bg-accent",
  secondary: "border border-kelo-border bg-kelo-secondary text-kelo-text hover:border-primary/60",
  ghost: "text-kelo-text-muted hover:bg-kelo-secondary hover:text-kelo-text",
  destructive: "bg-destructive text-[#fff] hover:bg-destructive/85",
};

const sizes: Record<ButtonSize, string> = {
  sm: "h-8 px-3 text-xs",
  md: "h-10 px-4 text-sm",
  icon: "h-10 w-10 shrink-0",
};

type ButtonProps = Omit<ButtonHTMLAttributes<HTMLButtonElement>, "size"> & {
  variant?: ButtonVariant;
  size?: ButtonSize;
  // Shows a spinner before the label and disables the button.
  busy?: boolean;
  children?: ComponentChildren;
};

// The one button look of the interface.
export function Button({
  variant = "secondary",
  size = "md",
  busy = false,
  disabled,
  class: extra = "",
  type = "button",
  children,
  ...rest
}: ButtonProps) {
  return (
    <button
      type={type}
      disabled={disabled || busy}
      aria-busy={busy || undefined}
      class={`inline-flex items-center justify-center gap-2 rounded-xl font-semibold transition-colors disabled:cursor-not-allowed disabled:opacity-50 ${variants[variant]} ${sizes[size]} ${extra}`}
      {...rest}
    >
      {busy ? <Spinner /> : null}
      {children}
    </button>
  );
}
